#include "portability/library_path.h"

namespace portability {

std::string LibraryPath(const wxString& path) {
    return path.utf8_string();
}

}  // namespace portability
