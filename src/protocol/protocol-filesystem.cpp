// Family 2, the file system: reads each command's fields and answers; the
// work itself is done by the fs functions.
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "http/client.h"
#include "json/json.h"
#include "protocol/answer_block.h"
#include "protocol/filesystem.h"
#include "protocol/fs-private.h"
#include "util/base64.h"
#include "util/buffer.h"
#include "wtc/desk.h"
#include "wtc/progress_frames.h"

namespace {

enum Command : unsigned short {
    kCopy = 1,
    kUploadStart = 2,
    kUploadBlock = 3,
    kDownloadStart = 4,
    kDownloadBlock = 5,
    kMakeDir = 6,
    kRemoveDir = 7,
    kDeleteFile = 8,
    kFileInfo = 9,
    kCloseFile = 10,
    kGetTempDir = 11,
    kMakeTempDir = 12,
    kGetUrl = 14,
    kFileDialog = 20,
    kListOpen = 30,
    kListClose = 31,
    kListNext = 32,
};

constexpr char kZeroUpload[] = "{\"fileId\": 0, \"file_size\": 0, \"block_num\": 0}";

FileSystemState& StateOf(Worker* worker) {
    if (auto* state = dynamic_cast<FileSystemState*>(worker->GetFamilyState(kFileSystemFamily))) {
        return *state;
    }
    return static_cast<FileSystemState&>(
        worker->SetFamilyState(kFileSystemFamily, std::make_unique<FileSystemState>()));
}

// Reads a trailing optional flag: false when the frame has ended.
bool OptionalFlag(util::BufferReader& reader) {
    bool flag = false;
    return reader.GetBool(&flag) && flag;
}

bool ReadPath(Worker* worker, util::BufferReader& reader, std::string* path) {
    wxString text;
    if (!reader.GetString(&text, worker->GetCodePage())) {
        return false;
    }
    *path = fsLocalPath(text);
    return true;
}

// A file name of the disk as the session's bytes.
std::string SessionBytes(Worker* worker, const std::string& utf8) {
    const wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
    return text.empty() && !utf8.empty() ? utf8 : worker->EncodeString(text);
}

const char* Respond(bool value, unsigned int* length) {
    return answer_block::Response(value, length);
}

// A block of raw bytes (possibly none) for the dispatcher to send and free.
const char* RawBlock(const std::string& bytes, unsigned int* length) {
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    *length = 0;
    if (block != nullptr) {
        std::memcpy(block, bytes.data(), bytes.size());
        *length = static_cast<unsigned int>(bytes.size());
    }
    return block;
}

const char* Copy(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    std::string source, destination;
    if (!ReadPath(worker, reader, &source) || !ReadPath(worker, reader, &destination)) {
        return Respond(false, length);
    }
    const bool deleteSource = OptionalFlag(reader);
    const bool ask = OptionalFlag(reader);
    return Respond(fsCopyLocalFile(source.c_str(), destination.c_str(), deleteSource ? 1 : 0, ask,
                                   worker->GetDesk()),
                   length);
}

// MKDIR, RMDIR and DELETE FILE: the path, the question, then the operation.
const char* MakeOrRemove(Worker* worker, unsigned short command, util::BufferReader& reader,
                         unsigned int* length) {
    std::string path;
    if (!ReadPath(worker, reader, &path)) {
        return Respond(false, length);
    }
    const bool ask = OptionalFlag(reader);
    const bool recursive = OptionalFlag(reader);
    const FsOperation operation = command == kMakeDir     ? FsOperation::kMakeDir
                                  : command == kRemoveDir ? FsOperation::kRemoveDir
                                                          : FsOperation::kDeleteFile;
    if (_fsAskBefore(operation, path, ask, worker->GetDesk()) != wtc::kDeskYes) {
        return Respond(false, length);
    }
    namespace fs = std::filesystem;
    std::error_code error;
    bool done = false;
    if (command == kMakeDir) {
        fs::create_directories(_fsPath(path), error);
        done = fs::is_directory(_fsPath(path), error);
    } else if (command == kDeleteFile) {
        done = !fs::is_directory(fs::symlink_status(_fsPath(path), error)) && _fsRemoveFile(path);
    } else {
        done = _fsRemoveFolder(path, recursive);
    }
    return Respond(done, length);
}

const char* FileInfo(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    std::string path, date, time;
    std::uint64_t size = 0;
    if (!ReadPath(worker, reader, &path) || !_fsFileInfo(path, &size, &date, &time)) {
        return Respond(false, length);
    }
    return answer_block::Text("{\"response\": {\"size\": " + std::to_string(size) +
                                  ", \"date\": \"" + date + "\", \"time\": \"" + time + "\"}}",
                              length);
}

const char* FolderAnswer(Worker* worker, const std::string& folder, unsigned int* length) {
    return answer_block::Text("{\"response\": " + _fsJsonQuote(SessionBytes(worker, folder)) + "}",
                              length);
}

const char* MakeTempDir(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    wxString prefix;
    unsigned short number = 0;
    if (!reader.GetString(&prefix, worker->GetCodePage()) || !reader.GetInteger(&number)) {
        return Respond(false, length);
    }
    // The folder is made inside the temporary folder, never elsewhere.
    if (prefix.Contains("/") || prefix.Contains("\\") || prefix == "." || prefix == "..") {
        return Respond(false, length);
    }
    const std::string folder =
        _fsTempDir() + "/" + std::string(prefix.utf8_str()) + "_" + std::to_string(number) + "_";
    if (!_fsMakeNewFolder(folder)) {
        return Respond(false, length);
    }
    return FolderAnswer(worker, folder, length);
}

const char* UploadStart(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    std::string path;
    if (!ReadPath(worker, reader, &path)) {
        return answer_block::Text(kZeroUpload, length);
    }
    unsigned short blockSize = kDefaultBlockSize;
    bool deleteSource = false;
    if (reader.GetInteger(&blockSize)) {
        deleteSource = OptionalFlag(reader);
    }
    auto& slots = StateOf(worker).uploads;
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        if (slots[slot] != nullptr) {
            continue;
        }
        slots[slot] = fsUploadFile(path.c_str(), blockSize, deleteSource);
        if (slots[slot] == nullptr) {
            break;
        }
        char text[120];
        std::snprintf(text, sizeof text, "{\"fileId\": %zu, \"file_size\": %u, \"block_num\": %u}",
                      slot + 1, slots[slot]->size, slots[slot]->blockCount);
        return answer_block::Text(text, length);
    }
    return answer_block::Text(kZeroUpload, length);
}

const char* UploadBlock(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    unsigned short fileId = 0, blockNumber = 0;
    std::string data;
    if (!reader.GetInteger(&fileId) || !reader.GetInteger(&blockNumber) || fileId == 0 ||
        fileId > kUploadSlots) {
        return RawBlock(data, length);
    }
    std::unique_ptr<wtcFileInfo>& slot = StateOf(worker).uploads[fileId - 1];
    if (fsUploadBlock(slot.get(), blockNumber, &data, worker) != 1) {
        data.clear();
    }
    if (slot != nullptr && slot->path.empty()) {
        slot.reset();  // the last block went: the upload is over
    }
    return RawBlock(data, length);
}

const char* DownloadStart(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    std::unique_ptr<wtcFileInfo>& slot = StateOf(worker).download;
    slot.reset();  // a download still running is given up; its part file stays
    std::string path;
    unsigned int size = 0;
    unsigned short blockCount = 0;
    if (!ReadPath(worker, reader, &path) || !reader.GetInteger(&size) ||
        !reader.GetInteger(&blockCount) || path.empty()) {
        return Respond(false, length);
    }
    slot = fsDownloadFile(path.c_str(), size, blockCount);
    if (slot == nullptr) {
        return Respond(false, length);
    }
    if (size == 0) {
        const bool done = fsDownloadBlock(slot.get(), "", 0, worker) == 1;
        slot.reset();
        return Respond(done, length);
    }
    return Respond(true, length);
}

const char* DownloadBlock(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    wxMemoryBuffer block;
    std::unique_ptr<wtcFileInfo>& slot = StateOf(worker).download;
    if (!reader.GetBuffer(&block) || slot == nullptr) {
        return Respond(false, length);
    }
    const bool done = fsDownloadBlock(slot.get(), block.GetData(),
                                      static_cast<unsigned short>(block.GetDataLen()), worker) == 1;
    if (slot->blocksDone >= slot->blockCount) {
        slot.reset();  // complete, whatever the result
    }
    return Respond(done, length);
}

const char* CloseFile(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    unsigned short fileId = 0;
    if (!reader.GetInteger(&fileId)) {
        return Respond(false, length);
    }
    FileSystemState& state = StateOf(worker);
    std::unique_ptr<wtcFileInfo>* slot = nullptr;
    if (fileId == kDownloadFileId) {
        slot = &state.download;
    } else if (fileId >= 1 && fileId <= kUploadSlots) {
        slot = &state.uploads[fileId - 1];
    }
    if (slot == nullptr || *slot == nullptr) {
        return Respond(false, length);
    }
    slot->reset();
    return Respond(true, length);
}

// Binary: 1 and the body (in the platform's field kind), or the single byte 0.
const char* GetUrl(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    wxString url;
    wxMemoryBuffer body;
    wtc::ProgressFrames progress(worker);
    const bool fetched =
        reader.GetString(&url, worker->GetCodePage()) && !url.empty() &&
        http::client::Get(url.utf8_str(), nullptr, wtc::TransferOptions(&progress), body, 0) &&
        body.GetDataLen() < 0xFFFFFFF0u;
    if (!fetched) {
        return RawBlock(std::string(1, '\0'), length);
    }
    return RawBlock('\1' + _fsUrlBody(body), length);
}

const char* FileDialog(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    const int cp = worker->GetCodePage();
    wtc::FileDialogRequest request;
    wxString defExt;
    unsigned int fileNameSize = 0;
    if (!reader.GetInteger(&request.type) || !reader.GetString(&defExt, cp) ||
        !reader.GetString(&request.filters, cp) || !reader.GetInteger(&request.defFilter) ||
        !reader.GetString(&request.defDir, cp) || !reader.GetInteger(&fileNameSize) ||
        !reader.GetString(&request.fileName, cp) || !reader.GetString(&request.title, cp) ||
        !reader.GetInteger(&request.flags)) {
        return Respond(false, length);
    }
    request.defDir = wxString::FromUTF8(fsLocalPath(request.defDir));
    request.fileName = wxString::FromUTF8(fsLocalPath(request.fileName));
    defExt.Replace("*", "");
    defExt.Replace(".", "");
    if (request.filters.EndsWith("|")) {
        request.filters.RemoveLast();
    }
    std::error_code error;
    if (!std::filesystem::is_directory(_fsPath(std::string(request.defDir.utf8_str())), error)) {
        request.defDir = wxStandardPaths::Get().GetDocumentsDir();
    }
    request.fileName.Trim(true);

    int errorCode = -5;
    wxString chosen;
    if (request.type >= 2 && request.type <= 4) {
        errorCode = worker->GetDesk().FileDialog(request, chosen) == 1 ? 1 : -1;
        if (errorCode != 1) {
            chosen.clear();
        }
    }
    if (request.type == 3 && errorCode == 1 && !defExt.empty() &&
        !chosen.Lower().EndsWith("." + defExt.Lower())) {
        chosen += "." + defExt;
    }
    const std::string bytes = worker->EncodeString(chosen);
    util::JsonValue result = util::JsonValue::Object();
    result.Set("fileName", util::base64::Encode(bytes.data(), bytes.size()).c_str());
    result.Set("errorCode", errorCode);
    util::JsonValue answer = util::JsonValue::Object();
    answer.Set("response", result);
    return answer_block::Json(answer, length);
}

const char* ListOpen(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    std::string path;
    wxString pattern;
    if (!ReadPath(worker, reader, &path) || !reader.GetString(&pattern, worker->GetCodePage())) {
        return Respond(false, length);
    }
    auto& slots = StateOf(worker).listings;
    size_t slot = 0;
    while (slot < slots.size() && slots[slot] != nullptr) {
        ++slot;
    }
    // The lowest free slot; the table grows by one up to the platform's limit
    // (ids are 16-bit on the wire).
    if (slot >= std::min<size_t>(_fsListingLimit(), 0xFFFF)) {
        return Respond(false, length);
    }
    std::unique_ptr<wtcListDirInfo> listing = fsListDirOpen(path.c_str(), pattern.utf8_str());
    if (listing == nullptr) {
        return Respond(false, length);
    }
    if (slot == slots.size()) {
        slots.push_back(std::move(listing));
    } else {
        slots[slot] = std::move(listing);
    }
    return answer_block::Text("{\"response\": {\"fileId\": " + std::to_string(slot + 1) + "}}",
                              length);
}

std::unique_ptr<wtcListDirInfo>* ListingSlot(Worker* worker, util::BufferReader& reader) {
    unsigned short fileId = 0;
    auto& slots = StateOf(worker).listings;
    if (!reader.GetInteger(&fileId) || fileId == 0 || fileId > slots.size()) {
        return nullptr;
    }
    std::unique_ptr<wtcListDirInfo>& slot = slots[fileId - 1];
    return slot != nullptr ? &slot : nullptr;
}

const char* ListNext(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    std::unique_ptr<wtcListDirInfo>* slot = ListingSlot(worker, reader);
    unsigned short nameLength = 0;
    wtcEntryInfo entry;
    if (slot == nullptr || !reader.GetInteger(&nameLength) ||
        fsListDirNext(slot->get(), nameLength, &entry) != 1) {
        return Respond(false, length);
    }
    const std::string text =
        "{\"response\": {\"fileName\": " + _fsJsonQuote(SessionBytes(worker, entry.name)) +
        ", \"createTime\": \"" + entry.createTime + "\", \"lastAccTime\": \"" + entry.lastAccTime +
        "\", \"lastModTime\": \"" + entry.lastModTime +
        "\", \"fileSizeHigh\": " + std::to_string(entry.sizeHigh) +
        ", \"fileSizeLow\": " + std::to_string(entry.sizeLow) + "}}";
    return answer_block::Text(text, length);
}

const char* ListClose(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    std::unique_ptr<wtcListDirInfo>* slot = ListingSlot(worker, reader);
    if (slot == nullptr) {
        return Respond(false, length);
    }
    slot->reset();
    return Respond(true, length);
}

}  // namespace

const char* wtcFileSystemHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    *length = 0;
    unsigned short command = 0;
    if (!reader.GetInteger(&command)) {
        return nullptr;
    }
    _fsLogCommand(command, worker);
    switch (command) {
        case kCopy:
            return Copy(worker, reader, length);
        case kUploadStart:
            return UploadStart(worker, reader, length);
        case kUploadBlock:
            return UploadBlock(worker, reader, length);
        case kDownloadStart:
            return DownloadStart(worker, reader, length);
        case kDownloadBlock:
            return DownloadBlock(worker, reader, length);
        case kMakeDir:
        case kRemoveDir:
        case kDeleteFile:
            return MakeOrRemove(worker, command, reader, length);
        case kFileInfo:
            return FileInfo(worker, reader, length);
        case kCloseFile:
            return CloseFile(worker, reader, length);
        case kGetTempDir:
            if (reader.GetRemaining() != 0) {
                return Respond(false, length);
            }
            return FolderAnswer(worker, _fsTempDir(), length);
        case kMakeTempDir:
            return MakeTempDir(worker, reader, length);
        case kGetUrl:
            return GetUrl(worker, reader, length);
        case kFileDialog:
            return FileDialog(worker, reader, length);
        case kListOpen:
            return ListOpen(worker, reader, length);
        case kListClose:
            return ListClose(worker, reader, length);
        case kListNext:
            return ListNext(worker, reader, length);
        default:
            return nullptr;
    }
}
