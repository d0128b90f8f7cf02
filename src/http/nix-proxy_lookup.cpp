#include "http/proxy_lookup.h"

namespace http::client {

std::string _httpProxy() {
    return std::string();
}

}  // namespace http::client
