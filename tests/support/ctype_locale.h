// A scoped switch of the C library's character-type locale, so that code
// page 0 (the local encoding) can differ from UTF-8 in tests.
#pragma once

#include <string>

namespace testing_support {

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
    std::string previous_;
    std::string previousLocPath_;
    bool hadLocPath_ = false;
    std::string tempFolder_;
};

}  // namespace testing_support
