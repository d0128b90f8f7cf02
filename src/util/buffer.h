// The field codec of command frames: readers and writers of the field kinds.
// Every integer and every length prefix is big-endian; the prefix of a string
// kind counts its terminating zero byte.
#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

#include <cstdint>
#include <type_traits>

namespace util {

// Reads fields from a frame buffer (not owned), bounded by its data length.
// Every operation returns true when the field was read; a failed read leaves
// the position where it was and the target unchanged.
class BufferReader {
  public:
    explicit BufferReader(const wxMemoryBuffer& buffer, unsigned int position = 0);
    // The reader keeps a reference: a temporary frame would not outlive it.
    BufferReader(wxMemoryBuffer&&, unsigned int = 0) = delete;

    // An unsigned char, short, unsigned short, int or unsigned int, as many
    // bytes as the type is wide.
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
             sizeof(T) <= 4) bool GetInteger(T* value);

    // One byte: true when it is not 0.
    bool GetBool(bool* value);

    // A 2-byte (GetBuffer) or 4-byte (GetLargeBuffer) prefix n and n raw bytes.
    // The target's data length becomes n; when n is 0 the target is left as it
    // was.
    bool GetBuffer(wxMemoryBuffer* target);
    bool GetLargeBuffer(wxMemoryBuffer* target);

    // A 2-byte, 1-or-5-byte or 4-byte prefix n and a text of n - 1 bytes plus a
    // terminator, converted by the code page (65001 UTF-8, otherwise the local
    // encoding). n == 0 leaves the target as it was. Bytes that do not convert
    // give the empty text: the read still succeeds.
    bool GetString(wxString* text, int codePage);
    bool GetStringEx(wxString* text, int codePage);
    bool GetLargeString(wxString* text, int codePage);

    // The body of a string field of n bytes (n > 0) at the position.
    bool InternalGetString(unsigned int n, wxString* text, int codePage);

    unsigned int GetPosition() const { return position_; }
    // Bytes between the position and the end of the data.
    unsigned int GetRemaining() const;

  private:
    const unsigned char* Data() const;
    unsigned int Length() const;
    bool Fits(unsigned int offset, std::uint64_t count) const;
    // Big-endian unsigned value of `size` bytes at position + offset; the
    // caller has checked that they fit.
    std::uint32_t Peek(unsigned int offset, unsigned int size) const;
    bool GetPrefixedBuffer(unsigned int prefixSize, wxMemoryBuffer* target);
    bool GetPrefixedString(unsigned int prefixSize, std::uint32_t n, wxString* text, int codePage);

    const wxMemoryBuffer& buffer_;
    unsigned int position_;
};

template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
         sizeof(T) <= 4) bool BufferReader::GetInteger(T* value) {
    constexpr unsigned int size = sizeof(T);
    if (!Fits(0, size)) {
        return false;
    }
    using Unsigned = std::make_unsigned_t<T>;
    // Conversion to a signed type is modular (two's complement) since C++20.
    *value = static_cast<T>(static_cast<Unsigned>(Peek(0, size)));
    position_ += size;
    return true;
}

// Appends string fields to a byte buffer (not owned). The buffer grows to the
// needed size plus 1024 bytes.
class BufferWriter {
  public:
    explicit BufferWriter(wxMemoryBuffer& buffer) : buffer_(buffer) {}

    // Each appends the prefix for n = b + 1 (b the converted bytes), the bytes
    // and a zero byte. Returns false, appending nothing, when the text cannot
    // be converted by the code page, when n does not fit the kind's prefix or
    // when the buffer cannot grow. SetStringEx uses the one-byte prefix for
    // n <= 254 and 0xFF followed by 4 bytes otherwise.
    bool SetString(const wxString& text, int codePage);
    bool SetStringEx(const wxString& text, int codePage);
    bool SetLargeString(const wxString& text, int codePage);
    // Raw bytes and big-endian integers, for frame headers around the fields.
    void AppendBytes(const void* data, size_t length);
    void AppendShort(std::uint16_t value);
    void AppendInt(std::uint32_t value);

  private:
    bool Append(const unsigned char* prefix, unsigned int prefixSize, const std::string& bytes);

    wxMemoryBuffer& buffer_;
};

// Binary answers built on a C-heap block (malloc/realloc/free) and its length,
// both owned by the caller, who frees the block. Each function appends at len,
// grows the block by exactly what it appends, updates p and len and returns the
// new block; when the block cannot grow (or the field cannot be encoded) it
// returns null and leaves p and len unchanged.
namespace buffer {

char* setByte(char*& p, unsigned int& len, unsigned char value);
char* setShort(char*& p, unsigned int& len, unsigned short value);
char* setInt(char*& p, unsigned int& len, unsigned int value);
char* setLong(char*& p, unsigned int& len, std::uint64_t value);

// Grows the block to len + extra bytes without changing len; p is updated.
char* resize(char*& p, unsigned int& len, unsigned int extra);
// Writes the low k bytes of value big-endian at len and adds k, without
// growing: it must follow a resize of at least k bytes. Does nothing when p is
// null.
char* setNumeric(char*& p, unsigned int& len, std::uint64_t value, unsigned int k);

// The b bytes of text (no conversion) as a string (prefix of 2 bytes),
// extended string or large string field.
char* setString(char*& p, unsigned int& len, const char* text, unsigned short b);
char* setStringEx(char*& p, unsigned int& len, const char* text, unsigned int b);
char* setLargeString(char*& p, unsigned int& len, const char* text, unsigned int b);

// When n bytes are available, copies them into a new zero-terminated C-heap
// block stored in *out (the caller frees it) and returns src + n; otherwise,
// or when the block cannot be allocated, returns null.
const unsigned char* getString(const unsigned char* src, unsigned int available, unsigned int n,
                               char** out);

}  // namespace buffer

}  // namespace util
