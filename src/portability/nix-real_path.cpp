#include <climits>
#include <cstdlib>
#include <vector>

#include "portability/real_path.h"

namespace portability {

bool RealPath(const wxString& path, wxString& resolved) {
    std::vector<char> buffer(PATH_MAX + 1);
    if (realpath(path.fn_str(), buffer.data()) == nullptr) {
        return false;
    }
    resolved = wxString(buffer.data(), *wxConvFileName);
    return true;
}

}  // namespace portability
