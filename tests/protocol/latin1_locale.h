// Switches the C library's character-type locale to ISO-8859-1 for a scope,
// so that code page 0 (the local encoding) differs from UTF-8 in tests.
#pragma once

#include <string>

namespace protocol_tests {

class Latin1Locale {
  public:
    Latin1Locale();
    ~Latin1Locale();
    Latin1Locale(const Latin1Locale&) = delete;
    Latin1Locale& operator=(const Latin1Locale&) = delete;

    // False when no Latin-1 locale is installed and none could be compiled.
    bool Active() const { return active_; }

  private:
    bool active_ = false;
    std::string previous_;
    bool hadLocPath_ = false;
    std::string previousLocPath_;
    std::string folder_;  // a locale compiled for the test, removed at the end
};

}  // namespace protocol_tests
