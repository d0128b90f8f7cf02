// Runs the checks of what a caller puts into a request (Host header,
// discovery callback name, local-file path) over arbitrary text: the bytes
// read as UTF-8, or as Latin-1 when they are not valid UTF-8. Checks,
// besides memory safety, each against a plain statement of what it must
// accept: a local host is exactly "127.0.0.1" or "localhost" (any case),
// optionally followed by ":" and ASCII digits; a callback name is a
// dot-separated path of identifiers ("$", "_", ASCII letters, then digits
// too) of at most 256 characters; a decoded path never holds a zero
// character and equals the text when there is nothing to decode; the text
// escaped byte by byte decodes back to the text (empty when it holds a zero).
#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/utility.h"
#include "wtc/wtc-private.h"

namespace {

bool AsciiDigits(const wxString& text) {
    if (text.empty()) {
        return false;
    }
    for (wxUniChar c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool LocalHost(const wxString& host) {
    const size_t colon = host.find(':');
    const wxString name = host.substr(0, colon);
    if (colon != wxString::npos && !AsciiDigits(host.substr(colon + 1))) {
        return false;
    }
    if (name == "127.0.0.1") {
        return true;
    }
    static const char kLocalhost[] = "localhost";
    if (name.length() != sizeof kLocalhost - 1) {
        return false;
    }
    for (size_t n = 0; n < name.length(); ++n) {
        const wxUniChar c = name[n];
        const bool upper = c >= 'A' && c <= 'Z';
        const wxUniChar lower = upper ? wxUniChar(c.GetValue() + ('a' - 'A')) : c;
        if (lower != kLocalhost[n]) {
            return false;
        }
    }
    return true;
}

bool IdentifierStart(wxUniChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool CallbackName(const wxString& name) {
    if (name.empty() || name.length() > 256) {
        return false;
    }
    size_t segmentStart = 0;
    for (;;) {
        const size_t dot = name.find('.', segmentStart);
        const size_t end = dot == wxString::npos ? name.length() : dot;
        if (end == segmentStart || !IdentifierStart(name[segmentStart])) {
            return false;
        }
        for (size_t n = segmentStart + 1; n < end; ++n) {
            if (!IdentifierStart(name[n]) && (name[n] < '0' || name[n] > '9')) {
                return false;
            }
        }
        if (dot == wxString::npos) {
            return true;
        }
        segmentStart = dot + 1;
    }
}

// Every byte of the text's UTF-8 form as "%XX".
wxString EscapeAll(const wxString& text) {
    static const char kHex[] = "0123456789abcdef";
    wxString escaped;
    for (char c : http::Utility::ToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        escaped << '%' << kHex[byte >> 4] << kHex[byte & 0xF];
    }
    return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const char*>(data);
    wxString text = wxString::FromUTF8(bytes, size);
    if (text.empty()) {
        text = wxString(bytes, wxConvISO8859_1, size);
    }

    Check(_wtcIsLocalHost(text) == LocalHost(text));
    Check(_wtcIsCallbackName(text) == CallbackName(text));

    const wxString path = _wtcDecodeLocalPath(text);
    Check(path.find(wxUniChar(0)) == wxString::npos);
    const bool hasZero = text.find(wxUniChar(0)) != wxString::npos;
    if (text.find('%') == wxString::npos && !hasZero) {
        Check(path == text);
    }
    Check(_wtcDecodeLocalPath(EscapeAll(text)) == (hasZero ? wxString() : text));
    return 0;
}
