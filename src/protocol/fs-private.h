// Declarations the file system family's files share. The family itself is
// portable; what the platforms do differently sits behind the functions
// below, implemented by nix-fs_files.cpp / win-fs_files.cpp (the disk) and
// nix-fs_platform.cpp / win-fs_platform.cpp (the family's behaviour).
#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class Worker;
namespace wtc {
class Desk;
}

// A path of the family (UTF-8 bytes) for the standard library, whatever the
// platform's narrow encoding is.
inline std::filesystem::path _fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
// A standard library path as the family's UTF-8 bytes.
inline std::string _fsUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The bytes as a JSON string with its quotes: quotes, backslashes and control
// characters escaped, every other byte passed as it is (the session's text
// encoding).
std::string _fsJsonQuote(const std::string& bytes);

// The system's temporary folder, without a trailing separator.
std::string _fsTempDir();

// ---- The disk (nix-fs_files.cpp / win-fs_files.cpp) ----

// True when nothing is at path or it is a regular file (a symbolic link or
// other reparse point is neither): what a transfer may replace.
bool _fsReplaceable(const std::string& path);
// True with its size when path is a regular file (followed through links).
bool _fsRegularFile(const std::string& path, std::uint64_t* size);

// Writes a copy of the regular file source next to destination, flushes it to
// disk and renames it over destination, so that destination is either as it
// was or the complete copy. False (nothing left behind) on any failure.
bool _fsReplaceWithCopy(const std::string& source, const std::string& destination);
// Renames from onto to, replacing a file already there.
bool _fsRenameOver(const std::string& from, const std::string& to);
// Removes a file (not a folder). True when it went.
bool _fsRemoveFile(const std::string& path);

// A new empty file with the prefix in the temporary folder; its path, or ""
// when none could be made.
std::string _fsMakeTempFile(const std::string& prefix);
// The same for a PDF document to print: on Windows its name ends in ".pdf"
// (in place of ".tmp"), for the shell picks the program that prints it by the
// extension.
std::string _fsMakeTempPdf(const std::string& prefix);
// Makes the single folder path (its parent must exist), private to the user
// where the platform has such rights; false when it exists already.
bool _fsMakeNewFolder(const std::string& path);

// Opens path for writing from its start, creating it: only a regular file,
// never through a link. A descriptor, or -1.
int _fsCreatePart(const std::string& path);
// Writes all bytes to fd, going on after short writes. False on any failure.
bool _fsWriteAll(int fd, const char* data, size_t length);
// Flushes fd to the disk and closes it. False when either failed.
bool _fsFlushAndClose(int fd);
void _fsClose(int fd);
// Reads exactly length bytes of path at offset, opening it afresh. False on
// a failure or a short read.
bool _fsReadAt(const std::string& path, std::uint64_t offset, size_t length, char* data);

// ---- The family's behaviour (nix-fs_platform.cpp / win-fs_platform.cpp) ----

// The operations that may ask before they touch an existing path.
enum class FsOperation { kCopy, kMakeDir, kRemoveDir, kDeleteFile };
// The question asked before the operation on an existing path.
wxString _fsQuestion(FsOperation operation, const wxString& path);
// kDeskYes without asking when ask is false or nothing is at path; otherwise
// the user's answer to the operation's question.
int _fsAskBefore(FsOperation operation, const std::string& path, bool ask, wtc::Desk& desk);

// How many listings a session may hold open at once.
size_t _fsListingLimit();

// The size (0 for a folder) and the last modification's date ("YYYYMMDD") and
// time ("hhmmss00") of what is at path; false when nothing is there.
bool _fsFileInfo(const std::string& path, std::uint64_t* size, std::string* date,
                 std::string* time);

// RMDIR: removes the folder at path (never through a link); what recursive
// allows differs by platform. True when the folder is gone.
bool _fsRemoveFolder(const std::string& path, bool recursive);

// The GET URL answer of a fetched body, after its leading byte 1.
std::string _fsUrlBody(const wxMemoryBuffer& body);

// Whether a downloaded target is an instruction file of that kind
// ("webcopy.info" or "webpost.info").
bool _fsIsInstructionFile(const std::string& target, const char* kind);

// Logs a command of the family as it starts (its number; its name on the
// platforms that log one).
void _fsLogCommand(unsigned short command, Worker* worker);
