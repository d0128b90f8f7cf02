#include "http/server_style.h"

#include "portability/system_description.h"

namespace http {

// The system's name, release and machine, found once. (The toolkit's
// description of the system starts a program for every call: a child
// process per response, and a SIGCHLD in the middle of whatever another
// thread of the process was waiting for.)
const ServerStyle& _httpServerStyle() {
    static const ServerStyle style{
        wxString::Format("Quorix HTTP Server(1.0) (%s)", portability::SystemDescription()), false};
    return style;
}

}  // namespace http
