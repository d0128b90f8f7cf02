// The scoped character-type locale on the Windows C runtime: locales are named
// by code page there (".28591" is ISO-8859-1) and none is ever compiled, so
// the LOCPATH and temporary-folder members stay unused.
#include "support/ctype_locale.h"

#include <clocale>
#include <string>

namespace testing_support {

ScopedCtypeLocale::ScopedCtypeLocale() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    previous_ = current != nullptr ? current : "C";
}

ScopedCtypeLocale::~ScopedCtypeLocale() {
    std::setlocale(LC_CTYPE, previous_.c_str());
}

bool ScopedCtypeLocale::Set(const char* name) {
    return std::setlocale(LC_CTYPE, name) != nullptr;
}

bool ScopedCtypeLocale::SetLatin1() {
    return Set(".28591");
}

}  // namespace testing_support
