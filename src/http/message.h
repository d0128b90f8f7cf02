// A WebSocket message: opcode and payload (unmasked).
#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace http {

class Message {
  public:
    enum Opcode : uint32_t {
        Continuation = 0,
        Text = 1,
        Binary = 2,
        Close = 8,
        Ping = 9,
        Pong = 10,
    };

    explicit Message(Opcode opcode = Binary) : opcode_(opcode) {}
    Message(const void* data, unsigned int length);  // Binary
    explicit Message(const char* text);              // Text, without the terminator
    explicit Message(const wxMemoryBuffer& data);    // Binary, shares the buffer
    explicit Message(const wxString& text);          // Text, UTF-8
    Message& operator=(const char* text);
    Message& operator=(const wxMemoryBuffer& data);
    Message& operator=(const wxString& text);

    Opcode GetOpcode() const { return opcode_; }
    void SetOpcode(Opcode opcode) { opcode_ = opcode; }
    uint64_t GetPayloadLength() const { return payloadLength_; }
    bool IsMasked() const { return masked_; }
    const uint8_t* GetMask() const { return mask_; }
    void SetFrameHeader(uint64_t payloadLength, bool masked, const uint8_t mask[4]);

    // The payload; copies of a message share it (reference-counted).
    wxMemoryBuffer& GetData() { return data_; }
    const wxMemoryBuffer& GetData() const { return data_; }
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(data_.GetData()); }
    size_t Length() const { return data_.GetDataLen(); }

  private:
    void SetText(const char* bytes, size_t length);

    Opcode opcode_;
    uint64_t payloadLength_ = 0;
    bool masked_ = false;
    uint8_t mask_[4] = {0, 0, 0, 0};
    wxMemoryBuffer data_{1024};
};

using MessageArray = std::vector<Message>;

}  // namespace http
