#include <windows.h>
#include <wx/string.h>

#include "portability/ini_io.h"

namespace portability {
namespace {

HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED At(std::size_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return at;
}

}  // namespace

void IniFile::NoteError() {
    const DWORD code = GetLastError();
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof text, nullptr);
    error_.assign(text, length);
    while (!error_.empty() && (error_.back() == '\n' || error_.back() == '\r')) {
        error_.pop_back();
    }
    if (error_.empty()) {
        error_ = "errore " + std::to_string(code);
    }
}

bool IniFile::Open(const char* path, bool forWrite) {
    Close();
    // Shared for reading and writing like the C library's files: another
    // program that has the file open does not keep the settings out.
    const HANDLE file = CreateFileW(
        wxString::FromUTF8(path).wc_str(), forWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, forWrite ? OPEN_ALWAYS : OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        NoteError();
        return false;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        SetLastError(ERROR_ACCESS_DENIED);
        NoteError();
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

bool IniFile::ReadAll(std::string* contents) {
    char chunk[8192];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), chunk, sizeof chunk, &got, nullptr)) {
            NoteError();
            return false;
        }
        if (got == 0) {
            return true;
        }
        contents->append(chunk, got);
    }
}

bool IniFile::WriteAt(const char* data, std::size_t length, std::size_t at) {
    while (length > 0) {
        OVERLAPPED where = At(at);
        const DWORD wanted = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(AsHandle(handle_), data, wanted, &written, &where) || written == 0) {
            NoteError();
            return false;
        }
        data += written;
        length -= written;
        at += written;
    }
    return true;
}

bool IniFile::Truncate(std::size_t length) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(AsHandle(handle_), end, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(AsHandle(handle_))) {
        NoteError();
        return false;
    }
    return true;
}

void IniFile::Close() {
    if (handle_ != -1) {
        CloseHandle(AsHandle(handle_));
        handle_ = -1;
    }
}

}  // namespace portability
