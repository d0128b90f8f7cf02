// Checks and decodings of what a caller puts into an HTTP request: the Host
// header, the discovery callback name and the local-file path.
#include <string>

#include "http/utility.h"
#include "wtc/wtc-private.h"

// True for "127.0.0.1" and "localhost", with or without a port.
bool _wtcIsLocalHost(const wxString& host) {
    wxString name = host;
    const int colon = name.Find(':');
    if (colon != wxNOT_FOUND) {
        const wxString port = name.Mid(static_cast<size_t>(colon) + 1);
        if (port.empty()) {
            return false;
        }
        for (wxUniChar c : port) {
            if (c < '0' || c > '9') {
                return false;  // no sign, no spaces: digits only
            }
        }
        name = name.Left(static_cast<size_t>(colon));
    }
    return name == wxS("127.0.0.1") || name.IsSameAs(wxS("localhost"), false);
}

// A JavaScript identifier path ("cb", "jQuery123_456", "a.b.$c"): the name is
// written into the answer as code, so nothing else may pass.
bool _wtcIsCallbackName(const wxString& name) {
    if (name.empty() || name.length() > 256) {
        return false;
    }
    bool segmentStart = true;
    for (wxUniChar c : name) {
        const bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            if (segmentStart) {
                return false;
            }
            segmentStart = true;
        } else if (letter || (digit && !segmentStart)) {
            segmentStart = false;
        } else {
            return false;
        }
    }
    return !segmentStart;
}

// "%XX" becomes that byte, the bytes are read as UTF-8, "+" stays "+". A NUL
// byte gives the empty path: the file system would stop reading the name
// there, so "/a.txt%00.html" would serve /a.txt typed as HTML.
wxString _wtcDecodeLocalPath(const wxString& encoded) {
    const std::string in = http::Utility::ToUtf8(encoded);
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && isxdigit(static_cast<unsigned char>(in[i + 1])) &&
            isxdigit(static_cast<unsigned char>(in[i + 2]))) {
            const char decoded = static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            if (decoded == '\0') {
                return wxString();
            }
            out += decoded;
            i += 2;
        } else if (in[i] == '\0') {
            return wxString();
        } else {
            out += in[i];
        }
    }
    return wxString::FromUTF8(out.data(), out.size());
}
