#include "portability/library_path.h"

namespace portability {

std::string LibraryPath(const wxString& path) {
    const wxScopedCharBuffer bytes = path.fn_str();
    return bytes.data() != nullptr ? std::string(bytes.data(), bytes.length()) : std::string();
}

}  // namespace portability
