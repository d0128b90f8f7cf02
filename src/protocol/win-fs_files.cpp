// The file system family's disk operations on Windows: wide paths, C runtime
// descriptors in binary mode, and renames that replace an existing file
// (MoveFileExW; a plain rename refuses to).
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <winsock2.h>
#include <wx/log.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <filesystem>

#include "logging/relay.h"
#include "protocol/fs-private.h"

namespace {

std::wstring Wide(const std::string& path) {
    return _fsPath(path).wstring();
}

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    return GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, data) != 0;
}

// Flushes the file at path to the disk through a handle of its own.
bool FlushFile(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool flushed = FlushFileBuffers(file) != 0;
    return CloseHandle(file) != 0 && flushed;
}

}  // namespace

bool _fsReplaceable(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool _fsRegularFile(const std::string& path, std::uint64_t* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(path, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    *size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool _fsReplaceWithCopy(const std::string& source, const std::string& destination) {
    std::uint64_t size = 0;
    if (!_fsReplaceable(destination) || !_fsRegularFile(source, &size)) {
        return false;
    }
    // The copy is made beside the destination (same volume), so that the
    // final rename cannot fail half-way.
    std::filesystem::path folder = _fsPath(destination).parent_path();
    if (folder.empty()) {
        folder = L".";
    }
    wchar_t temporary[MAX_PATH + 1];
    if (GetTempFileNameW(folder.wstring().c_str(), L"qrx", 0, temporary) == 0) {
        return false;
    }
    const bool ok = CopyFileW(Wide(source).c_str(), temporary, FALSE) != 0 &&
                    FlushFile(temporary) &&
                    MoveFileExW(temporary, Wide(destination).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
        DeleteFileW(temporary);
        QX_LOG_ERROR("Copia di '%s' su '%s' non riuscita", wxString::FromUTF8(source),
                     wxString::FromUTF8(destination));
    }
    return ok;
}

bool _fsRenameOver(const std::string& from, const std::string& to) {
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool _fsRemoveFile(const std::string& path) {
    return DeleteFileW(Wide(path).c_str()) != 0;
}

std::string _fsMakeTempFile(const std::string& prefix) {
    wchar_t path[MAX_PATH + 1];
    if (GetTempFileNameW(Wide(_fsTempDir()).c_str(), Wide(prefix).c_str(), 0, path) == 0) {
        return std::string();
    }
    return _fsUtf8(std::filesystem::path(path));
}

std::string _fsMakeTempPdf(const std::string& prefix) {
    const std::string temporary = _fsMakeTempFile(prefix);
    if (temporary.empty()) {
        return std::string();
    }
    std::string pdf = temporary;
    const size_t dot = pdf.rfind('.');
    if (dot != std::string::npos && pdf.compare(dot, std::string::npos, ".tmp") == 0) {
        pdf.erase(dot);
    }
    pdf += ".pdf";
    // Never over an existing file: the ".tmp" name was unique, the ".pdf" one
    // need not be.
    if (MoveFileExW(Wide(temporary).c_str(), Wide(pdf).c_str(), 0) == 0) {
        DeleteFileW(Wide(temporary).c_str());
        return std::string();
    }
    return pdf;
}

bool _fsMakeNewFolder(const std::string& path) {
    return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

int _fsCreatePart(const std::string& path) {
    if (!_fsReplaceable(path)) {
        return -1;
    }
    return _wopen(Wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

bool _fsWriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const unsigned int chunk =
            length > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(length);
        const int n = _write(fd, data, chunk);
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool _fsFlushAndClose(int fd) {
    const bool flushed = _commit(fd) == 0;
    return _close(fd) == 0 && flushed;
}

void _fsClose(int fd) {
    _close(fd);
}

bool _fsReadAt(const std::string& path, std::uint64_t offset, size_t length, char* data) {
    const int fd = _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        return false;
    }
    bool ok = _lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) >= 0;
    while (ok && length > 0) {
        const unsigned int chunk =
            length > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(length);
        const int n = _read(fd, data, chunk);
        ok = n > 0;
        if (ok) {
            data += n;
            length -= static_cast<size_t>(n);
        }
    }
    _close(fd);
    return ok;
}
