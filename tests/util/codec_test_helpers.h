// Helpers shared by the codec tests: frames from byte lists, the bytes of a
// buffer, and a scoped switch of the C library's character-type locale.
#pragma once

#include <wx/buffer.h>

#include <string>
#include <vector>

namespace util_test {

using Bytes = std::vector<unsigned char>;

// A frame buffer whose data length is the bytes' count.
wxMemoryBuffer MakeFrame(const Bytes& bytes);

// The meaningful bytes of a buffer (its data length, not its capacity).
Bytes BytesOf(const wxMemoryBuffer& buffer);
Bytes BytesOf(const char* data, unsigned int length);

// Sets LC_CTYPE for the scope and restores the previous one (and LOCPATH,
// which the Latin-1 search may set) when it ends.
class ScopedCtypeLocale {
  public:
    ScopedCtypeLocale();
    ~ScopedCtypeLocale();
    ScopedCtypeLocale(const ScopedCtypeLocale&) = delete;
    ScopedCtypeLocale& operator=(const ScopedCtypeLocale&) = delete;

    bool Set(const char* name);
    // Sets an ISO-8859-1 locale: an installed one, or else one compiled with
    // localedef into a temporary folder. False when neither is possible.
    bool SetLatin1();

  private:
    std::string m_previous;
    std::string m_previousLocPath;
    bool m_hadLocPath = false;
    std::string m_tempFolder;
};

}  // namespace util_test
