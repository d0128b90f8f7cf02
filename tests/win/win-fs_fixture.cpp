// The file system family fixture's Windows parts: a desktop home that is a
// folder with its own temporary folder (no stub programs: the Windows
// program starts no client program), no disk that fills up, and whether a
// file is held open told by the sharing rules of an exclusive open.
// winsock2.h brings windows.h, after itself as the socket headers need it.
#include <winsock2.h>

#include <cstdlib>
#include <filesystem>

#include "protocol/exec_fixture.h"
#include "protocol/fs_fixture.h"

namespace exec_tests {

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
        _putenv_s(name.c_str(), value ? value->c_str() : "");
    }
}

void ScopedEnv::Remember(const std::string& name) {
    if (saved_.count(name) == 0) {
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
}

void ScopedEnv::Set(const std::string& name, const std::string& value) {
    Remember(name);
    _putenv_s(name.c_str(), value.c_str());
}

void ScopedEnv::Unset(const std::string& name) {
    Remember(name);
    _putenv_s(name.c_str(), "");
}

DesktopHome::DesktopHome() {
    home_ = root.File("home 'q'");
    out_ = root.File("out");
    for (const std::string& dir : {home_, out_, root.File("tmp")}) {
        std::filesystem::create_directories(dir);
    }
    // The system's temporary folder as GetTempPath finds it.
    env.Set("TMP", root.File("tmp"));
    env.Set("TEMP", root.File("tmp"));
    env.Set("USERPROFILE", home_);
}

}  // namespace exec_tests

namespace protocol_tests {

FsHome::FsHome() {
    std::filesystem::create_directories(home.root.File("w"));
}

struct SmallDisk::Saved {};

SmallDisk::SmallDisk(const std::string& folder, size_t) : folder_(folder) {}

SmallDisk::~SmallDisk() = default;

bool ProcessHolds(const std::string& path) {
    // Nobody else opens the test's files: an open that shares nothing fails
    // only while this process holds one.
    const HANDLE file = CreateFileW(
        std::filesystem::path(std::u8string(path.begin(), path.end())).wstring().c_str(),
        GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(file);
    return false;
}

}  // namespace protocol_tests
