// The proxy of the transfers to other machines: nix-proxy_lookup.cpp (none
// configured: libcurl's own environment rules apply) and
// win-proxy_lookup.cpp (the client program's proxy values in the current
// user's registry, otherwise the system's Internet settings), looked up
// before each transfer.
#pragma once

#include <string>

namespace http::client {

// "address:port" (or the system's proxy text), or empty for none.
std::string _httpProxy();

}  // namespace http::client
