#include "http/subprotocol.h"

#include <cstring>

namespace http {

namespace {

bool IsTokenChar(wxUniChar c) {
    if (!c.IsAscii()) {
        return false;
    }
    const char ascii = static_cast<char>(c.GetValue());
    return (ascii >= '0' && ascii <= '9') || (ascii >= 'a' && ascii <= 'z') ||
           (ascii >= 'A' && ascii <= 'Z') ||
           (ascii != '\0' && std::strchr("!#$%&'*+-.^_`|~", ascii) != nullptr);
}

bool IsControl(wxUniChar c) {
    const auto code = c.GetValue();
    return (code < 0x20 && code != '\t') || code == 0x7F;
}

}  // namespace

SubprotocolChoice ChooseSubprotocol(const wxString& offered, wxString& chosen) {
    chosen.clear();
    for (wxUniChar c : offered) {
        if (IsControl(c)) {
            return SubprotocolChoice::Illegal;
        }
    }
    size_t start = 0;
    while (start <= offered.length()) {
        size_t end = offered.find(',', start);
        if (end == wxString::npos) {
            end = offered.length();
        }
        size_t first = start;
        size_t last = end;
        while (first < last && (offered[first] == ' ' || offered[first] == '\t')) {
            ++first;
        }
        while (last > first && (offered[last - 1] == ' ' || offered[last - 1] == '\t')) {
            --last;
        }
        bool token = first < last;
        for (size_t i = first; token && i < last; ++i) {
            token = IsTokenChar(offered[i]);
        }
        if (token) {
            chosen = offered.substr(first, last - first);
            return SubprotocolChoice::Chosen;
        }
        start = end + 1;
    }
    return SubprotocolChoice::None;
}

}  // namespace http
