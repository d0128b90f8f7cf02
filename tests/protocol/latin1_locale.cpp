#include "protocol/latin1_locale.h"

#include <langinfo.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace protocol_tests {

namespace {

bool IsLatin1(const char* name) {
    return std::setlocale(LC_CTYPE, name) != nullptr &&
           std::strcmp(nl_langinfo(CODESET), "ISO-8859-1") == 0;
}

}  // namespace

Latin1Locale::Latin1Locale() {
    previous_ = std::setlocale(LC_CTYPE, nullptr);
    for (const char* name : {"it_IT.ISO-8859-1", "en_US.ISO-8859-1", "de_DE.ISO-8859-1"}) {
        if (IsLatin1(name)) {
            active_ = true;
            return;
        }
    }
    // Few machines install one: compile it from the locale sources.
    char folder[] = "/tmp/quorix-latin1-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return;
    }
    folder_ = folder;
    const std::string path = folder_ + "/it_IT.ISO-8859-1";
    const std::string command = "localedef -i it_IT -f ISO-8859-1 " + path + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return;
    }
    const char* locPath = std::getenv("LOCPATH");
    hadLocPath_ = locPath != nullptr;
    previousLocPath_ = hadLocPath_ ? locPath : "";
    setenv("LOCPATH", folder_.c_str(), 1);
    active_ = IsLatin1("it_IT.ISO-8859-1");
}

Latin1Locale::~Latin1Locale() {
    if (!folder_.empty()) {
        if (hadLocPath_) {
            setenv("LOCPATH", previousLocPath_.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }
    std::setlocale(LC_CTYPE, previous_.c_str());
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace protocol_tests
