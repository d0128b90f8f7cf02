#include "protocol/update_address.h"

#include <string>

namespace {

// The lower-cased host of an absolute address with the given scheme ("https"
// or any scheme when empty); empty when the address is not such an address
// or its authority holds anything but a plain host and port.
std::string HostOf(const wxString& address, const std::string& scheme) {
    const std::string text(address.utf8_str());
    const size_t separator = text.find("://");
    if (separator == std::string::npos || separator == 0) {
        return std::string();
    }
    std::string given = text.substr(0, separator);
    for (char& c : given) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (!scheme.empty() && given != scheme) {
        return std::string();
    }
    const size_t start = separator + 3;
    const size_t end = text.find_first_of("/?#", start);
    const std::string authority =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Letters, digits, dots, dashes, a port and the brackets of an IPv6
    // address: anything else ("@", "\", "%", spaces) could make the transfer
    // reach another host than the one compared here.
    for (const char c : authority) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                           c == ']';
        if (!plain) {
            return std::string();
        }
    }
    std::string host;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            return std::string();
        }
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty() || host == "[]") {
        return std::string();
    }
    for (char& c : host) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // A trailing dot names the same host.
    if (host.size() > 1 && host.back() == '.') {
        host.pop_back();
    }
    return host;
}

}  // namespace

bool ferloUpdateAddressAllowed(const wxString& address, const wxString& origin) {
    const std::string host = HostOf(address, "https");
    return !host.empty() && host == HostOf(origin, std::string());
}
