#include "util/buffer_dump.h"

#include <string>

namespace util {

wxString wtcBufferToString(const void* data, unsigned int length) {
    if (data == nullptr) {
        return "NULL";
    }
    if (length == 0) {
        return "EMPTY";
    }
    static const char kDigits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(std::size_t{length} * 4);
    for (unsigned int i = 0; i < length; ++i) {
        text += '\\';
        text += 'x';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return wxString::FromAscii(text.data(), text.size());
}

}  // namespace util
