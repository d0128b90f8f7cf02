#include "protocol/fields.h"

namespace protocol_tests {

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes += static_cast<char>(v);
    }
    return bytes;
}

std::string U16(unsigned int value) {
    return Bytes({static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
}

std::string U32(unsigned int value) {
    return U16(value >> 16) + U16(value & 0xFFFF);
}

std::string Str(const std::string& bytes) {
    return U16(static_cast<unsigned int>(bytes.size() + 1)) + bytes + std::string(1, '\0');
}

std::string LargeStr(const std::string& bytes) {
    return U32(static_cast<unsigned int>(bytes.size() + 1)) + bytes + std::string(1, '\0');
}

std::string Text(const std::string& text) {
    return text + std::string(1, '\0');
}

}  // namespace protocol_tests
