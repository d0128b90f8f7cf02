#include <cstring>
#include <string>

#include "util/big_endian.h"
#include "util/buffer.h"
#include "util/text_encoding.h"

namespace util {

bool BufferWriter::Append(const unsigned char* prefix, unsigned int prefixSize,
                          const std::string& bytes) {
    const std::size_t length = buffer_.GetDataLen();
    const std::size_t needed = length + prefixSize + bytes.size() + 1;
    if (buffer_.GetBufSize() < needed) {
        // wxMemoryBuffer adds its 1024-byte step to the requested size.
        buffer_.SetBufSize(needed);
        if (buffer_.GetData() == nullptr || buffer_.GetBufSize() < needed) {
            return false;
        }
    }
    auto* out = static_cast<unsigned char*>(buffer_.GetData()) + length;
    std::memcpy(out, prefix, prefixSize);
    if (!bytes.empty()) {
        std::memcpy(out + prefixSize, bytes.data(), bytes.size());
    }
    out[prefixSize + bytes.size()] = 0;
    buffer_.SetDataLen(needed);
    return true;
}

bool BufferWriter::SetString(const wxString& text, int codePage) {
    std::string bytes;
    if (!TextToWire(text, codePage, &bytes) || bytes.size() + 1 > 0xFFFF) {
        return false;
    }
    unsigned char prefix[2];
    PutBigEndian(prefix, bytes.size() + 1, 2);
    return Append(prefix, 2, bytes);
}

bool BufferWriter::SetStringEx(const wxString& text, int codePage) {
    std::string bytes;
    if (!TextToWire(text, codePage, &bytes) || bytes.size() + 1 > 0xFFFFFFFFu) {
        return false;
    }
    const std::uint64_t n = bytes.size() + 1;
    unsigned char prefix[5];
    if (n <= 0xFE) {
        prefix[0] = static_cast<unsigned char>(n);
        return Append(prefix, 1, bytes);
    }
    prefix[0] = 0xFF;
    PutBigEndian(prefix + 1, n, 4);
    return Append(prefix, 5, bytes);
}

bool BufferWriter::SetLargeString(const wxString& text, int codePage) {
    std::string bytes;
    if (!TextToWire(text, codePage, &bytes) || bytes.size() + 1 > 0xFFFFFFFFu) {
        return false;
    }
    unsigned char prefix[4];
    PutBigEndian(prefix, bytes.size() + 1, 4);
    return Append(prefix, 4, bytes);
}

void BufferWriter::AppendBytes(const void* data, size_t length) {
    if (length > 0) {
        buffer_.AppendData(data, length);
    }
}

void BufferWriter::AppendShort(std::uint16_t value) {
    unsigned char bytes[2];
    PutBigEndian(bytes, value, 2);
    AppendBytes(bytes, 2);
}

void BufferWriter::AppendInt(std::uint32_t value) {
    unsigned char bytes[4];
    PutBigEndian(bytes, value, 4);
    AppendBytes(bytes, 4);
}

}  // namespace util
