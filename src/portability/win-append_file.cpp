#include <windows.h>
#include <wx/string.h>
// windows.h names the system's ReplaceFileW "ReplaceFile": without this the
// definition below would be portability::ReplaceFileW, and callers of
// portability::ReplaceFile (the journal's rotation) would not link.
#undef ReplaceFile

#include "portability/append_file.h"

namespace portability {

namespace {

std::wstring Wide(const std::string& utf8) {
    return wxString::FromUTF8(utf8.data(), utf8.size()).ToStdWstring();
}

}  // namespace

bool AppendFile::Open(const std::string& path) {
    Close();
    // Readers may look at it meanwhile, and it may be moved aside (rotated).
    const HANDLE file =
        CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    size_ = GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool AppendFile::Append(const std::string& bytes) {
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD wanted = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, wanted, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

void AppendFile::Close() {
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = -1;
    }
}

void MakeOwnerFolder(const std::string& path) {
    // The user's own profile folders are already closed to other users.
    CreateDirectoryW(Wide(path).c_str(), nullptr);
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace portability
