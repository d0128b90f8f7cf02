// Conversions between the agent's text and the bytes of the wire, by code page.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>

namespace util {

// The one distinguished code page: the bytes are UTF-8. Any other number means
// the local multibyte encoding of the C library's current locale.
inline constexpr int kCodePageUtf8 = 65001;

// Converts the bytes of a string field to text. The text ends at the first zero
// byte, if any. Returns false, with an empty text, when the bytes are not valid
// in the encoding (strict UTF-8 with 65001).
bool WireToText(const char* bytes, std::size_t length, int codePage, wxString* text);

// Converts a text to the bytes of a string field (no terminator). Returns
// false, with empty bytes, when the text cannot be represented.
bool TextToWire(const wxString& text, int codePage, std::string* bytes);

// Text to bytes by the session's text encoding: UTF-8 with 65001, one
// ISO-8859-1 byte per character otherwise. Returns empty bytes for a text that
// cannot be converted. Used by Worker::EncodeString.
std::string EncodeSessionString(int codePage, const wxString& text);

// Zero-terminated bytes to text by the session's text encoding: UTF-8 with
// 65001 (empty text for an invalid sequence), ISO-8859-1 otherwise. A null
// pointer gives the empty text. Used by Worker::DecodeString.
wxString DecodeSessionString(int codePage, const char* bytes);

// The base64 text (standard alphabet, padded) of the text's bytes in the
// session's text encoding.
wxString StringToBase64(const wxString& text, int codePage);

// Decodes a base64 text strictly (standard alphabet and its padding only) and
// reads the bytes as a zero-terminated text in the session's text encoding.
// Any invalid character or malformed padding gives the empty text.
wxString Base64ToString(const wxString& text, int codePage);

}  // namespace util
