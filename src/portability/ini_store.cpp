#include "portability/ini_store.h"

namespace portability {

bool StoreIniTail(IniFileAccess& file, std::size_t from, const std::string& tail,
                  std::size_t oldLength) {
    if (!file.WriteAt(tail.data(), tail.size(), from)) {
        return false;
    }
    const std::size_t newLength = from + tail.size();
    if (newLength >= oldLength || file.Truncate(newLength)) {
        return true;
    }
    // The old end is still there: turn it into a blank line so that no stale
    // text reads as an entry. A tail that ends inside a line only gets the
    // feed, so that no carriage return joins the value of an entry there.
    const bool lineEnded = !tail.empty() && tail.back() == '\n';
    const std::string filler =
        (lineEnded ? "\r\n" : "\n") + std::string(oldLength - newLength, ' ');
    return file.WriteAt(filler.data(), filler.size(), newLength);
}

}  // namespace portability
