#include "http/utility.h"

#include <wx/strconv.h>

namespace http {

namespace {

int HexValue(wxUniChar c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c.GetValue() - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c.GetValue() - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c.GetValue() - 'A' + 10);
    }
    return -1;
}

}  // namespace

wxString Utility::UrlDecode(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    const size_t n = text.length();
    for (size_t i = 0; i < n; ++i) {
        const wxUniChar c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < n && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += wxUniChar(
                static_cast<unsigned>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool Utility::IsUrlSafeChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
        case '!':
        case '(':
        case ')':
        case '*':
        case '-':
        case '.':
        case '_':
            return true;
        default:
            return false;
    }
}

wxString Utility::UrlEncode(const wxString& text) {
    const std::string bytes = ToUtf8(text);
    bool plain = true;
    for (char c : bytes) {
        if (!IsUrlSafeChar(c)) {
            plain = false;
            break;
        }
    }
    if (bytes.empty() || plain) {
        return text;
    }
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        if (IsUrlSafeChar(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 0x0F];
        }
    }
    return DecodeWire(out.data(), out.size());
}

wxString Utility::DecodeWire(const char* data, size_t length) {
    if (length == 0) {
        return wxString();
    }
    wxString text = wxString::FromUTF8(data, length);
    if (text.empty()) {
        text = wxString(data, wxConvISO8859_1, length);
    }
    return text;
}

std::string Utility::ToUtf8(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

bool Utility::EqualsAscii(const wxString& text, const char* ascii) {
    size_t i = 0;
    for (wxUniChar c : text) {
        if (ascii[i] == '\0' || c.GetValue() != static_cast<unsigned char>(ascii[i])) {
            return false;
        }
        ++i;
    }
    return ascii[i] == '\0';
}

wxString Utility::HtmlEscape(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        switch (c.GetValue()) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace http
