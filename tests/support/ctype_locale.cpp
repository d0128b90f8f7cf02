#include "support/ctype_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testing_support {

ScopedCtypeLocale::ScopedCtypeLocale() {
    m_previous = std::setlocale(LC_CTYPE, nullptr);
    if (const char* locPath = std::getenv("LOCPATH")) {
        m_hadLocPath = true;
        m_previousLocPath = locPath;
    }
}

ScopedCtypeLocale::~ScopedCtypeLocale() {
    if (m_hadLocPath) {
        setenv("LOCPATH", m_previousLocPath.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    std::setlocale(LC_CTYPE, m_previous.c_str());
    if (!m_tempFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_tempFolder, ignored);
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
    m_tempFolder = folder;
    const std::string command =
        "localedef -i it_IT -f ISO-8859-1 " + m_tempFolder + "/it_IT.ISO-8859-1 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    setenv("LOCPATH", m_tempFolder.c_str(), 1);
    return Set("it_IT.ISO-8859-1") && std::strcmp(nl_langinfo(CODESET), "ISO-8859-1") == 0;
}

}  // namespace testing_support
