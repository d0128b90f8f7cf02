// The file system family (2): copying, moving and removing local files,
// folders, file information, temporary folders, the desktop's file dialogs,
// folder listings, and moving whole files between the local disk and the web
// server (block by block through the page, or by the agent itself as told by
// an instruction file). Paths here are UTF-8 bytes (with "/" separators on
// Linux, as the page sent them on Windows).
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wtc/worker.h"

namespace util {
class BufferReader;
}
namespace wtc {
class Desk;
}

inline constexpr unsigned short kFileSystemFamily = 2;
inline constexpr unsigned short kDownloadFileId = 0xFFFF;
inline constexpr unsigned short kDefaultBlockSize = 8000;
// Listings a Linux session may hold open (the Windows table has no limit).
inline constexpr size_t kListingSlots = 20;
inline constexpr size_t kUploadSlots = 20;

// One transfer. For an upload the path is the local file, read afresh for
// every block; for a download it is the target with ".part" appended, open
// for writing in fd until the last block.
struct wtcFileInfo {
    wtcFileInfo() = default;
    ~wtcFileInfo();
    wtcFileInfo(const wtcFileInfo&) = delete;
    wtcFileInfo& operator=(const wtcFileInfo&) = delete;

    std::string path;  // cleared once the transfer is complete
    std::uint32_t size = 0;
    std::uint16_t blockSize = 0;  // upload only
    std::uint32_t blockCount = 0;
    std::uint32_t blocksDone = 0;
    bool deleteSource = false;  // upload only
    int fd = -1;                // download only
};

// One directory entry as a listing reports it.
struct wtcEntryInfo {
    std::string name;
    // "YYYY-MM-DD hh:mm:ss.mmm": local time on Linux, UTC on Windows.
    std::string createTime, lastAccTime, lastModTime;
    std::uint32_t sizeHigh = 0, sizeLow = 0;
};

// One open listing: the folder, the pattern, and the next entry to report
// (empty once the listing is exhausted).
struct wtcListDirInfo {
    wtcListDirInfo() = default;
    ~wtcListDirInfo();
    wtcListDirInfo(const wtcListDirInfo&) = delete;
    wtcListDirInfo& operator=(const wtcListDirInfo&) = delete;

    void* dir = nullptr;  // the open folder: a DIR*, or the search's HANDLE on Windows
    std::string folder, pattern, current;
};

// The family's slots of one session: they and their open files go with the
// session's worker. The listing table grows up to the platform's limit.
struct FileSystemState : wtc::FamilyState {
    std::vector<std::unique_ptr<wtcListDirInfo>> listings;
    std::array<std::unique_ptr<wtcFileInfo>, kUploadSlots> uploads;
    std::unique_ptr<wtcFileInfo> download;
};

// A page's path as the file system's bytes: its text as UTF-8, every
// backslash turned into "/" on Linux (Windows takes both separators).
std::string fsLocalPath(const wxString& path);

// The desk's button code: kDeskYes without asking when ask is false or
// nothing is at path; otherwise the user's answer to the copy's question.
int fsAskOverWrite(const char* path, bool ask, wtc::Desk& desk);
// Copies (or, with deleteSource, moves) a file over whatever regular file is
// at destination; the destination is replaced only once the copy is complete
// on disk. True on success.
bool fsCopyLocalFile(const char* source, const char* destination, int deleteSource,
                     bool askOverWrite, wtc::Desk& desk);

// A new listing positioned on the first matching entry, or null when the
// folder cannot be opened.
std::unique_ptr<wtcListDirInfo> fsListDirOpen(const char* path, const char* pattern);
// -1 when the listing is exhausted; otherwise fills entry, moves on and
// returns 1.
int fsListDirNext(wtcListDirInfo* listing, unsigned short nameLength, wtcEntryInfo* entry);

// A new upload of the regular file at path, or null when there is none or
// blockSize is 0.
std::unique_ptr<wtcFileInfo> fsUploadFile(const char* path, unsigned short blockSize,
                                          bool deleteSource);
// 1 with the block's bytes in *data, or -1. After the last block the transfer
// is complete (path cleared).
int fsUploadBlock(wtcFileInfo* info, unsigned short blockNumber, std::string* data, Worker* worker);
// A new download with "<path>.part" created (never through a symbolic link)
// and open, or null. A download of size 0 is completed by one fsDownloadBlock
// with no bytes.
std::unique_ptr<wtcFileInfo> fsDownloadFile(const char* path, unsigned int size,
                                            unsigned short blockCount);
// Writes the block; after the last one (blocksDone reaches blockCount),
// flushes the part file, renames it over the target and runs an instruction
// file (a target named as one: see _fsIsInstructionFile). 1 on success, -1
// otherwise.
int fsDownloadBlock(wtcFileInfo* info, const void* data, unsigned short length, Worker* worker);

// The transfers that instruction files ask for; 1 on success, -1 otherwise.
// The instruction file is removed in every case.
int fsWebCopy(const char* infoPath, Worker* worker);
int fsWebPost(const char* infoPath, Worker* worker);

// Announces a finished transfer to the client program when that is switched
// on ("SARNELO_RUVENA"); the Windows program gives no such notice.
void fsNotifyEndCopy(const std::string& path, Worker* worker);

// The family handler.
const char* wtcFileSystemHandler(Worker* worker, util::BufferReader& reader, unsigned int* length);
