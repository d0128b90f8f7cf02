// The user's folders of a Windows session: the profile and its local
// application data, which stays on this machine (the keys never roam).
#include <windows.h>

#include "trust/certificate.h"

namespace util {

namespace {

std::string Utf8Variable(const wchar_t* name) {
    const DWORD length = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0) {
        return {};
    }
    std::wstring wide(length, L'\0');
    wide.resize(::GetEnvironmentVariableW(name, wide.data(), length));
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                          nullptr, nullptr);
    return utf8;
}

}  // namespace

UserFolders UserFolders::FromEnvironment() {
    UserFolders folders = ForHome(Utf8Variable(L"USERPROFILE"));
    if (std::string local = Utf8Variable(L"LOCALAPPDATA"); !local.empty()) {
        folders.dataHome = local;
    }
    return folders;
}

UserFolders UserFolders::ForHome(const std::string& home) {
    if (home.empty()) {
        return UserFolders{};
    }
    return UserFolders{home, home + "\\AppData\\Local"};
}

}  // namespace util
