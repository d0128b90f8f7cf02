#include <unistd.h>

#include <string>

#include "portability/program_folder.h"

namespace portability {

wxString ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
        return wxString();
    }
    path.resize(static_cast<size_t>(length));
    return wxString(path.substr(0, path.rfind('/') + 1).c_str(), wxConvFile);
}

}  // namespace portability
