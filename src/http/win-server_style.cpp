#include "http/server_style.h"

namespace http {

const ServerStyle& _httpServerStyle() {
    static const ServerStyle style{wxString::Format("%s (%s) (Windows)", "Quorix", "2.0"), true};
    return style;
}

}  // namespace http
