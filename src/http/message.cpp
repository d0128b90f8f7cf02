#include "http/message.h"

#include <cstring>

#include "http/utility.h"

namespace http {

Message::Message(const void* data, unsigned int length) : opcode_(Binary) {
    if (data != nullptr && length > 0) {
        data_.AppendData(data, length);
    }
}

Message::Message(const char* text) : opcode_(Text) {
    if (text != nullptr) {
        SetText(text, strlen(text));
    }
}

Message::Message(const wxMemoryBuffer& data) : opcode_(Binary), data_(data) {}

Message::Message(const wxString& text) : opcode_(Text) {
    const std::string utf8 = Utility::ToUtf8(text);
    SetText(utf8.data(), utf8.size());
}

Message& Message::operator=(const char* text) {
    opcode_ = Text;
    data_ = wxMemoryBuffer(1024);
    if (text != nullptr) {
        SetText(text, strlen(text));
    }
    return *this;
}

Message& Message::operator=(const wxMemoryBuffer& data) {
    opcode_ = Binary;
    data_ = data;
    return *this;
}

Message& Message::operator=(const wxString& text) {
    opcode_ = Text;
    data_ = wxMemoryBuffer(1024);
    const std::string utf8 = Utility::ToUtf8(text);
    SetText(utf8.data(), utf8.size());
    return *this;
}

void Message::SetText(const char* bytes, size_t length) {
    if (length > 0) {
        data_.AppendData(bytes, length);
    }
}

void Message::SetFrameHeader(uint64_t payloadLength, bool masked, const uint8_t mask[4]) {
    payloadLength_ = payloadLength;
    masked_ = masked;
    memcpy(mask_, mask, 4);
}

}  // namespace http
