#include "util/text_encoding.h"

#include "util/base64.h"

#include <wx/strconv.h>

#include <cstdint>
#include <cstring>

namespace util {

namespace {

// The converter of a code page: strict UTF-8 or the C library's locale.
const wxMBConv& ConverterFor(int codePage) {
    if (codePage == kCodePageUtf8) {
        return wxConvUTF8;
    }
    return wxConvLibc;
}

// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF. The toolkit's converter accepts some of these.
bool IsWellFormedUtf8(const unsigned char* bytes, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t count = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            count = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            count = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (length - i <= count) {
            return false;
        }
        // Only the first continuation byte has a narrowed range.
        if (bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k <= count; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
                return false;
            }
        }
        i += count + 1;
    }
    return true;
}

// True when every character of the text is a Unicode scalar value (no lone
// surrogate, nothing above U+10FFFF). The toolkit's UTF-8 encoder asserts on
// the others, so they are refused before it sees them.
bool IsEncodableAsUtf8(const std::wstring& wide) {
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(wide[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            const auto low = static_cast<std::uint32_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                ++i;  // a UTF-16 pair
                continue;
            }
        }
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool WireToText(const char* bytes, std::size_t length, int codePage, wxString* text) {
    text->clear();
    if (bytes == nullptr) {
        return length == 0;
    }
    // An embedded zero byte ends the text, as in a C string.
    if (const void* zero = std::memchr(bytes, 0, length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    }
    if (length == 0) {
        return true;
    }
    if (codePage == kCodePageUtf8 &&
        !IsWellFormedUtf8(reinterpret_cast<const unsigned char*>(bytes), length)) {
        return false;
    }
    const wxMBConv& conv = ConverterFor(codePage);
    const std::size_t wideLength = conv.ToWChar(nullptr, 0, bytes, length);
    if (wideLength == wxCONV_FAILED) {
        return false;
    }
    wxWCharBuffer wide(wideLength);
    if (conv.ToWChar(wide.data(), wideLength, bytes, length) == wxCONV_FAILED) {
        return false;
    }
    text->assign(wide.data(), wideLength);
    return true;
}

bool TextToWire(const wxString& text, int codePage, std::string* bytes) {
    bytes->clear();
    if (text.empty()) {
        return true;
    }
    const std::wstring& wide = text.ToStdWstring();
    const std::size_t wideLength = wide.size();
    if (codePage == kCodePageUtf8 && !IsEncodableAsUtf8(wide)) {
        return false;
    }
    const wxMBConv& conv = ConverterFor(codePage);
    const std::size_t length = conv.FromWChar(nullptr, 0, wide.data(), wideLength);
    if (length == wxCONV_FAILED) {
        return false;
    }
    bytes->resize(length);
    if (conv.FromWChar(bytes->data(), length, wide.data(), wideLength) == wxCONV_FAILED) {
        bytes->clear();
        return false;
    }
    return true;
}

std::string EncodeSessionString(int codePage, const wxString& text) {
    std::string bytes;
    if (codePage == kCodePageUtf8) {
        TextToWire(text, kCodePageUtf8, &bytes);
        return bytes;
    }
    bytes.reserve(text.length());
    for (const wxUniChar c : text) {
        const wxUint32 value = c.GetValue();
        if (value > 0xFF) {
            return std::string();
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

wxString DecodeSessionString(int codePage, const char* bytes) {
    if (bytes == nullptr) {
        return wxString();
    }
    if (codePage == kCodePageUtf8) {
        wxString text;
        WireToText(bytes, std::strlen(bytes), kCodePageUtf8, &text);
        return text;
    }
    wxString text;
    for (const char* p = bytes; *p != '\0'; ++p) {
        text += wxUniChar(static_cast<unsigned int>(static_cast<unsigned char>(*p)));
    }
    return text;
}

wxString StringToBase64(const wxString& text, int codePage) {
    const std::string bytes = EncodeSessionString(codePage, text);
    const std::string encoded = base64::Encode(bytes.data(), bytes.size());
    return wxString::FromAscii(encoded.data(), encoded.size());
}

wxString Base64ToString(const wxString& text, int codePage) {
    // A non-ASCII character cannot belong to the alphabet: the text is invalid.
    if (!text.IsAscii()) {
        return wxString();
    }
    const std::string ascii = text.ToStdString(wxConvISO8859_1);
    std::string bytes;
    if (!base64::DecodeStrict(ascii.data(), ascii.size(), &bytes)) {
        return wxString();
    }
    return DecodeSessionString(codePage, bytes.c_str());
}

}  // namespace util
