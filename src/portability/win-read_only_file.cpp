#include <windows.h>

#include "portability/read_only_file.h"

namespace portability {

ReadOnlyFile::Opening ReadOnlyFile::Open(const wxString& path) {
    Close();
    // Shared for reading, writing and deletion: serving a file must not lock
    // it against its owner.
    const HANDLE file = CreateFileW(path.wc_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Opening::Unreadable;
    }
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return Opening::NotRegular;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    length_ = static_cast<uint64_t>(size.QuadPart);
    return Opening::Opened;
}

void ReadOnlyFile::Close() {
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = -1;
    }
}

long ReadOnlyFile::ReadAt(char* buffer, std::size_t capacity, uint64_t offset) const {
    // The offset travels with the call: concurrent readers share no position.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    const DWORD wanted = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, wanted, &read, &at)) {
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<long>(read);
}

}  // namespace portability
