#include "support/ctype_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testing_support {

ScopedCtypeLocale::ScopedCtypeLocale() {
    previous_ = std::setlocale(LC_CTYPE, nullptr);
    if (const char* locPath = std::getenv("LOCPATH")) {
        hadLocPath_ = true;
        previousLocPath_ = locPath;
    }
}

ScopedCtypeLocale::~ScopedCtypeLocale() {
    if (hadLocPath_) {
        setenv("LOCPATH", previousLocPath_.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    std::setlocale(LC_CTYPE, previous_.c_str());
    if (!tempFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(tempFolder_, ignored);
    }
}

bool ScopedCtypeLocale::Set(const char* name) {
    return std::setlocale(LC_CTYPE, name) != nullptr;
}

bool ScopedCtypeLocale::SetLatin1() {
    for (const char* name : {"it_IT.ISO-8859-1", "it_IT", "en_US.ISO-8859-1", "en_US",
                             "de_DE.ISO-8859-1", "fr_FR.ISO-8859-1"}) {
        if (Set(name) && std::strcmp(nl_langinfo(CODESET), "ISO-8859-1") == 0) {
            return true;
        }
    }
    // Few machines install a Latin-1 locale; compile one from the locale
    // sources when they are there.
    char folder[] = "/tmp/quorix-locale-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return false;
    }
    tempFolder_ = folder;
    const std::string command =
        "localedef -i it_IT -f ISO-8859-1 " + tempFolder_ + "/it_IT.ISO-8859-1 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    setenv("LOCPATH", tempFolder_.c_str(), 1);
    return Set("it_IT.ISO-8859-1") && std::strcmp(nl_langinfo(CODESET), "ISO-8859-1") == 0;
}

}  // namespace testing_support
