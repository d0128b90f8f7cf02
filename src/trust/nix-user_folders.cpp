// The user's folders of a Linux desktop: HOME and the XDG data folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "trust/certificate.h"

namespace util {

UserFolders UserFolders::FromEnvironment() {
    std::string home;
    if (const char* value = std::getenv("HOME"); value != nullptr && *value != '\0') {
        home = value;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
        home = entry->pw_dir;
    }
    UserFolders folders = ForHome(home);
    // The base-directory rules ignore a relative XDG_DATA_HOME.
    if (const char* value = std::getenv("XDG_DATA_HOME"); value != nullptr && value[0] == '/') {
        folders.dataHome = value;
    }
    return folders;
}

UserFolders UserFolders::ForHome(const std::string& home) {
    // Without a home folder there is nowhere to keep anything: the paths
    // stay empty rather than pointing at the root folder.
    if (home.empty() || home[0] != '/') {
        return UserFolders{home, {}};
    }
    return UserFolders{home, home + "/.local/share"};
}

}  // namespace util
