#include <sys/utsname.h>

#include "portability/system_description.h"

namespace portability {

wxString SystemDescription() {
    utsname info{};
    if (::uname(&info) != 0) {
        return "Linux";
    }
    return wxString::Format("%s %s %s", info.sysname, info.release, info.machine);
}

}  // namespace portability
