#include "util/codec_test_helpers.h"

namespace util_test {

wxMemoryBuffer MakeFrame(const Bytes& bytes) {
    wxMemoryBuffer frame;
    frame.AppendData(bytes.data(), bytes.size());
    return frame;
}

Bytes BytesOf(const wxMemoryBuffer& buffer) {
    const auto* data = static_cast<const unsigned char*>(buffer.GetData());
    return data == nullptr ? Bytes() : Bytes(data, data + buffer.GetDataLen());
}

Bytes BytesOf(const char* data, unsigned int length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return bytes == nullptr ? Bytes() : Bytes(bytes, bytes + length);
}

}  // namespace util_test
