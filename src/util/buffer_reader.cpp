#include <algorithm>
#include <cstring>
#include <limits>

#include "util/buffer.h"
#include "util/text_encoding.h"

namespace util {

BufferReader::BufferReader(const wxMemoryBuffer& buffer, unsigned int position)
    : buffer_(buffer), position_(position) {}

const unsigned char* BufferReader::Data() const {
    return static_cast<const unsigned char*>(buffer_.GetData());
}

unsigned int BufferReader::Length() const {
    // Positions are 32-bit: a frame never comes near 4 GiB, but never read
    // past what the offsets can address.
    const std::size_t length = Data() == nullptr ? 0 : buffer_.GetDataLen();
    return static_cast<unsigned int>(
        std::min<std::size_t>(length, std::numeric_limits<unsigned int>::max()));
}

unsigned int BufferReader::GetRemaining() const {
    const unsigned int length = Length();
    return position_ < length ? length - position_ : 0;
}

bool BufferReader::Fits(unsigned int offset, std::uint64_t count) const {
    // 64-bit sums: a 4-byte prefix near 2^32 must not wrap the bounds check.
    return std::uint64_t{position_} + offset + count <= Length();
}

std::uint32_t BufferReader::Peek(unsigned int offset, unsigned int size) const {
    const unsigned char* bytes = Data() + position_ + offset;
    std::uint32_t value = 0;
    for (unsigned int i = 0; i < size; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

bool BufferReader::GetBool(bool* value) {
    unsigned char byte = 0;
    if (!GetInteger(&byte)) {
        return false;
    }
    *value = byte != 0;
    return true;
}

bool BufferReader::GetPrefixedBuffer(unsigned int prefixSize, wxMemoryBuffer* target) {
    if (!Fits(0, prefixSize)) {
        return false;
    }
    const std::uint32_t n = Peek(0, prefixSize);
    if (!Fits(prefixSize, n)) {
        return false;
    }
    if (n > 0) {
        if (target->GetBufSize() < n) {
            // wxMemoryBuffer adds its 1024-byte step to the requested size.
            target->SetBufSize(n);
            if (target->GetData() == nullptr || target->GetBufSize() < n) {
                return false;
            }
        }
        std::memcpy(target->GetData(), Data() + position_ + prefixSize, n);
        target->SetDataLen(n);
    }
    position_ += prefixSize + n;
    return true;
}

bool BufferReader::GetBuffer(wxMemoryBuffer* target) {
    return GetPrefixedBuffer(2, target);
}

bool BufferReader::GetLargeBuffer(wxMemoryBuffer* target) {
    return GetPrefixedBuffer(4, target);
}

bool BufferReader::GetPrefixedString(unsigned int prefixSize, std::uint32_t n, wxString* text,
                                     int codePage) {
    if (n == 0) {
        position_ += prefixSize;
        return true;
    }
    if (!Fits(prefixSize, n)) {
        return false;
    }
    position_ += prefixSize;
    return InternalGetString(n, text, codePage);
}

bool BufferReader::GetString(wxString* text, int codePage) {
    if (!Fits(0, 2)) {
        return false;
    }
    return GetPrefixedString(2, Peek(0, 2), text, codePage);
}

bool BufferReader::GetStringEx(wxString* text, int codePage) {
    if (!Fits(0, 1)) {
        return false;
    }
    const std::uint32_t first = Peek(0, 1);
    if (first != 0xFF) {
        return GetPrefixedString(1, first, text, codePage);
    }
    if (!Fits(1, 4)) {
        return false;
    }
    return GetPrefixedString(5, Peek(1, 4), text, codePage);
}

bool BufferReader::GetLargeString(wxString* text, int codePage) {
    if (!Fits(0, 4)) {
        return false;
    }
    return GetPrefixedString(4, Peek(0, 4), text, codePage);
}

bool BufferReader::InternalGetString(unsigned int n, wxString* text, int codePage) {
    if (n == 0) {
        return true;
    }
    if (!Fits(0, n)) {
        return false;
    }
    // The n-th byte is the terminator and is not examined. Bytes that do not
    // convert give the empty text; the field itself was read.
    wxString converted;
    WireToText(reinterpret_cast<const char*>(Data() + position_), n - 1, codePage, &converted);
    *text = converted;
    position_ += n;
    return true;
}

}  // namespace util
