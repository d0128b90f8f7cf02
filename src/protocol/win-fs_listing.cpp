// Folder listings on Windows: the system's own search with the pattern,
// every entry but "." and "..", times in UTC.
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <winsock2.h>

#include <cstdio>
#include <filesystem>

#include "protocol/filesystem.h"
#include "protocol/fs-private.h"

namespace {

std::string FormatTime(const FILETIME& when) {
    SYSTEMTIME utc;
    if (FileTimeToSystemTime(&when, &utc) == 0) {
        return std::string();
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04hu-%02hu-%02hu %02hu:%02hu:%02hu.%03hu", utc.wYear,
                  utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds);
    return text;
}

bool Listed(const WIN32_FIND_DATAW& found) {
    const std::wstring name = found.cFileName;
    return name != L"." && name != L"..";
}

// Takes the search's entry as current when it is listed, else moves on;
// current becomes empty at the end.
void Settle(wtcListDirInfo* listing, WIN32_FIND_DATAW& found, bool have) {
    const HANDLE search = static_cast<HANDLE>(listing->dir);
    while (have && !Listed(found)) {
        have = FindNextFileW(search, &found) != 0;
    }
    listing->current = have ? _fsUtf8(std::filesystem::path(found.cFileName)) : std::string();
}

}  // namespace

wtcListDirInfo::~wtcListDirInfo() {
    if (dir != nullptr) {
        FindClose(static_cast<HANDLE>(dir));
    }
}

std::unique_ptr<wtcListDirInfo> fsListDirOpen(const char* path, const char* pattern) {
    const std::string wanted = (pattern == nullptr || *pattern == '\0') ? "*" : pattern;
    const std::filesystem::path folder = _fsPath(path);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return nullptr;
    }
    auto listing = std::make_unique<wtcListDirInfo>();
    listing->folder = path;
    listing->pattern = wanted;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder / _fsPath(wanted)).wstring().c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // An open folder where nothing matches: a listing that is exhausted.
        return listing;
    }
    listing->dir = search;
    Settle(listing.get(), found, true);
    return listing;
}

int fsListDirNext(wtcListDirInfo* listing, unsigned short, wtcEntryInfo* entry) {
    if (listing == nullptr || listing->current.empty()) {
        return -1;
    }
    *entry = wtcEntryInfo();
    entry->name = listing->current;
    // The entry inside the listed folder, as the system describes it now.
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::filesystem::path inside = _fsPath(listing->folder) / _fsPath(entry->name);
    if (GetFileAttributesExW(inside.wstring().c_str(), GetFileExInfoStandard, &data) != 0) {
        entry->createTime = FormatTime(data.ftCreationTime);
        entry->lastAccTime = FormatTime(data.ftLastAccessTime);
        entry->lastModTime = FormatTime(data.ftLastWriteTime);
        entry->sizeHigh = data.nFileSizeHigh;
        entry->sizeLow = data.nFileSizeLow;
    }
    WIN32_FIND_DATAW found;
    Settle(listing, found, FindNextFileW(static_cast<HANDLE>(listing->dir), &found) != 0);
    return 1;
}
