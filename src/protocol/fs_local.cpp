// Local file operations of the file system family: the questions asked
// before touching an existing path, and copies and moves that replace their
// destination only when complete.
#include <wx/defs.h>

#include <cstdio>
#include <filesystem>

#include "protocol/filesystem.h"
#include "protocol/fs-private.h"
#include "wtc/desk.h"

namespace {

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(_fsPath(path), error));
}

}  // namespace

int _fsAskBefore(FsOperation operation, const std::string& path, bool ask, wtc::Desk& desk) {
    if (!ask || !Exists(path)) {
        return wtc::kDeskYes;
    }
    return wtcPostMessageBox(desk, _fsQuestion(operation, wxString::FromUTF8(path)), "Quorix",
                             wxYES_NO | wxICON_QUESTION);
}

int fsAskOverWrite(const char* path, bool ask, wtc::Desk& desk) {
    return _fsAskBefore(FsOperation::kCopy, path, ask, desk);
}

bool fsCopyLocalFile(const char* source, const char* destination, int deleteSource,
                     bool askOverWrite, wtc::Desk& desk) {
    if (fsAskOverWrite(destination, askOverWrite, desk) != wtc::kDeskYes) {
        return false;
    }
    std::uint64_t size = 0;
    if (!_fsRegularFile(source, &size) || !_fsReplaceable(destination)) {
        return false;
    }
    if (deleteSource != 0) {
        if (_fsRenameOver(source, destination)) {
            return true;
        }
        // Another file system: copy, then remove the source.
        return _fsReplaceWithCopy(source, destination) && _fsRemoveFile(source);
    }
    return _fsReplaceWithCopy(source, destination);
}

std::string _fsJsonQuote(const std::string& bytes) {
    std::string quoted = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string _fsTempDir() {
    std::error_code error;
    std::string folder = _fsUtf8(std::filesystem::temp_directory_path(error));
    if (error || folder.empty()) {
        folder = _fsUtf8(std::filesystem::path("/tmp"));
    }
    const auto separator = [](char c) {
        return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
    };
    while (folder.size() > 1 && separator(folder.back())) {
        folder.pop_back();
    }
    return folder;
}
