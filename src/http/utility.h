// URL encoding and decoding, and the text conversions used at the wire's edge.
#pragma once

#include <wx/string.h>

#include <string>

namespace http {

class Utility {
  public:
    // "+" becomes a space and "%XX" the character with that byte's code
    // (0-255; bytes are not read as UTF-8 sequences); a "%" without two hex
    // digits stays literal.
    static wxString UrlDecode(const wxString& text);
    // ASCII letters, digits and "!()*-._".
    static bool IsUrlSafeChar(char c);
    // UTF-8 bytes; safe bytes as themselves, space as "+", the rest as "%XX".
    static wxString UrlEncode(const wxString& text);

    // Bytes received from a peer as text: UTF-8 when valid, otherwise each
    // byte as one character (Latin-1), so that nothing is lost.
    static wxString DecodeWire(const char* data, size_t length);
    // The UTF-8 bytes of a text (empty when it cannot be converted).
    static std::string ToUtf8(const wxString& text);
    // Whether text is exactly the given ASCII text, compared without
    // converting it (a narrow literal becomes a wxString through the C
    // library's multibyte conversion).
    static bool EqualsAscii(const wxString& text, const char* ascii);
    // Replaces &, <, >, " and ' by their HTML entities.
    static wxString HtmlEscape(const wxString& text);
};

}  // namespace http
