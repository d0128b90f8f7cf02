// A job written the way the line printer of the Windows program moves: the
// line counter, the channel stops and a CR only after characters.
#include <cstdlib>

#include "print/job.h"
#include "print/page_lines.h"

namespace print {

int Job::Advance(int n) {
    if (!raw_ || closed_) {
        return 0;
    }
    const unsigned lines = static_cast<unsigned>(std::abs(n));
    const std::string bytes = AdvanceBytes(page_, lines);
    if (lines >= kPageBreak) {
        page_.counter = 1;
    } else {
        page_.counter += static_cast<int>(lines);
    }
    return bytes.empty() || Append(bytes.data(), bytes.size()) ? 1 : 0;
}

int Job::WriteLine(short lineFeed, const char* data, unsigned len) {
    if (closed_ || (data == nullptr && len > 0)) {
        return 0;
    }
    if (!raw_) {
        unsigned written = 0;
        return std::abs(lineFeed) == kNoMove ? WriteOnPrinter(data, len, &written) : 0;
    }
    // The moves and the text leave in one write, as the line's bytes.
    const LineMoves moves = PlanLine(page_, lineFeed);
    std::string bytes;
    for (unsigned n : moves.before) {
        bytes += AdvanceBytes(page_, n);
    }
    bytes.append(data != nullptr ? data : "", len);
    page_.columns += len;
    if (moves.hasAfter) {
        bytes += AdvanceBytes(page_, moves.after);
    }
    return bytes.empty() || Append(bytes.data(), bytes.size()) ? 1 : 0;
}

}  // namespace print
