// The certificates live in the user's own local application data, which
// Windows already keeps out of other users' reach: the folder inherits that
// profile's protection instead of a POSIX mode.
#include <windows.h>

#include <filesystem>
#include <random>
#include <system_error>

#include "trust/trust-private.h"

namespace util {

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    return wide;
}

}  // namespace

bool IsAbsoluteFolder(const std::string& folder) {
    return !folder.empty() && std::filesystem::path(Wide(folder)).is_absolute();
}

bool MakePrivateFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path(Wide(folder));
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

bool WriteFileAtomically(const std::string& folder, const std::string& name,
                         const std::string& contents) {
    std::random_device random;
    const std::wstring temp = Wide(folder + "/." + name + "." + std::to_string(random()) + ".tmp");
    // CREATE_NEW: a name somebody planted is never written through.
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool complete = ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()),
                                      &written, nullptr) != 0 &&
                          written == contents.size() && ::FlushFileBuffers(file) != 0;
    ::CloseHandle(file);
    if (!complete || ::MoveFileExW(temp.c_str(), Wide(folder + "/" + name).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        ::DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

FolderLock::FolderLock(const std::string& folder) {
    // Opened without sharing: a second agent waits until the first closes it.
    const std::wstring path = Wide(folder + "/lock");
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            held_ = true;
            return;
        }
        if (::GetLastError() != ERROR_SHARING_VIOLATION) {
            return;
        }
        ::Sleep(50);
    }
}

FolderLock::~FolderLock() {
    if (held_) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

}  // namespace util
