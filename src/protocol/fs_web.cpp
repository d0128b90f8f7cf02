// Transfers the agent makes itself, as instruction files tell: a web copy
// downloads a URL to a local file, a web post uploads a local file and has
// the page's server confirm it. And the end-of-copy notice.
#include <wx/log.h>
#include <wx/strconv.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "http/client.h"
#include "json/json.h"
#include "logging/relay.h"
#include "protocol/filesystem.h"
#include "protocol/fs-private.h"
#include "wtc/progress_frames.h"

namespace {

// Instruction files are a few lines; anything larger is not one.
constexpr size_t kMaxInstructionSize = 64 * 1024;

// The lines of an instruction file (line ends removed), its encoding told by
// a byte-order mark, UTF-8 otherwise. False when it cannot be read.
bool ReadInstructions(const char* path, std::vector<wxString>* lines) {
    std::ifstream file(_fsPath(path), std::ios::binary);
    if (!file) {
        return false;
    }
    std::string bytes;
    char buffer[4096];
    while (bytes.size() <= kMaxInstructionSize && file.read(buffer, sizeof buffer).gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(file.gcount()));
    }
    if (file.bad() || bytes.size() > kMaxInstructionSize) {
        return false;
    }
    wxString text;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        text = wxString::FromUTF8(bytes.data() + 3, bytes.size() - 3);
    } else if (bytes.rfind("\xFF\xFE", 0) == 0) {
        text = wxString(bytes.data() + 2, wxMBConvUTF16LE(), bytes.size() - 2);
    } else if (bytes.rfind("\xFE\xFF", 0) == 0) {
        text = wxString(bytes.data() + 2, wxMBConvUTF16BE(), bytes.size() - 2);
    } else {
        text = wxString::FromUTF8(bytes.data(), bytes.size());
    }
    for (size_t start = 0; start < text.length();) {
        size_t end = text.find('\n', start);
        if (end == wxString::npos) {
            end = text.length();
        }
        wxString line = text.Mid(start, end - start);
        if (line.EndsWith("\r")) {
            line.RemoveLast();
        }
        lines->push_back(line);
        start = end + 1;
    }
    return true;
}

wxString Line(const std::vector<wxString>& lines, size_t index) {
    return index < lines.size() ? lines[index] : wxString();
}

// A local path of an instruction file: doubled backslashes halved first, then
// every backslash a "/".
std::string InstructionPath(wxString path) {
    path.Replace("\\\\", "\\");
    return fsLocalPath(path);
}

// A text fit for one header line: no control characters.
bool HeaderSafe(const wxString& text) {
    for (const wxUniChar c : text) {
        if (c.GetValue() < 0x20 || c.GetValue() == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string QueryValue(const wxString& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : std::string(text.utf8_str())) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[u >> 4];
            encoded += hex[u & 0x0F];
        }
    }
    return encoded;
}

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

bool CopyDownloaded(const std::vector<wxString>& lines, Worker* worker) {
    const wxString url = Line(lines, 0);
    unsigned long long expected = 0;
    const std::string destination = InstructionPath(Line(lines, 2));
    if (url.empty() || !Line(lines, 1).Trim().Trim(false).ToULongLong(&expected) || expected == 0 ||
        expected > 0xFFFFFFFFu || destination.empty()) {
        QX_LOG_ERROR("WebCopy|ERRORE istruzioni incomplete");
        return false;
    }
    const std::string temporary = _fsMakeTempFile("WBC");
    if (temporary.empty()) {
        return false;
    }
    wtc::ProgressFrames progress(worker);
    const bool downloaded =
        http::client::Get(Utf8(url).c_str(), nullptr, temporary.c_str(),
                          wtc::TransferOptions(&progress), static_cast<unsigned int>(expected));
    std::uint64_t size = 0;
    const bool complete = downloaded && _fsRegularFile(temporary, &size) && size == expected;
    bool copied = false;
    if (complete) {
        const std::filesystem::path folder = _fsPath(destination).parent_path();
        std::error_code ignored;
        if (!folder.empty()) {
            std::filesystem::create_directories(folder, ignored);
        }
        copied = _fsReplaceWithCopy(temporary, destination);
        QX_LOG_DEBUG("WebCopy|Copia del file eseguita: %s, bResult: %d",
                     wxString::FromUTF8(destination), copied ? 1 : 0);
        if (copied) {
            fsNotifyEndCopy(destination, worker);
        }
    } else {
        QX_LOG_ERROR("WebCopy|ERRORE File scaricato non completo, attesi %llu bytes", expected);
    }
    _fsRemoveFile(temporary);
    return copied;
}

bool PostAndConfirm(const std::vector<wxString>& lines, Worker* worker) {
    const wxString uploadUrl = Line(lines, 0), pageUrl = Line(lines, 1);
    const wxString token = Line(lines, 2), sessionId = Line(lines, 3);
    const std::string localPath = InstructionPath(Line(lines, 4));
    const wxString serverPath = Line(lines, 5);
    std::uint64_t size = 0;
    if (uploadUrl.empty() || pageUrl.empty() || !_fsRegularFile(localPath, &size) ||
        !HeaderSafe(token) || !HeaderSafe(sessionId)) {
        QX_LOG_ERROR("WebPost|ERRORE istruzioni incomplete o file mancante");
        return false;
    }
    wtc::ProgressFrames progress(worker);
    const std::string tokenLine = "X-KV-TOKEN: " + Utf8(sessionId) + ":" + Utf8(token);
    wxString response;
    if (!http::client::Post(Utf8(uploadUrl).c_str(), tokenLine.c_str(), localPath.c_str(),
                            wtc::TransferOptions(&progress), response)) {
        QX_LOG_ERROR("WebPost|ERRORE invio del file non riuscito");
        return false;
    }
    util::JsonValue answer;
    util::JsonReader::Parse(response, answer, false);
    const util::JsonValue& files = answer["response"]["files"];
    if (!files.IsArray() || files.Size() != 1 || !files.Item(0)["uuid"].IsString()) {
        QX_LOG_ERROR("WebPost|ERRORE risposta del server non valida");
        return false;
    }
    const std::string confirmUrl = Utf8(pageUrl) +
                                   "?uuid=" + QueryValue(files.Item(0)["uuid"].AsString()) +
                                   "&filename=" + QueryValue(serverPath);
    const std::string cookieLine =
        "Cookie: tpsid_80=" + Utf8(sessionId) + ";tpsid_81=" + Utf8(sessionId);
    wxMemoryBuffer body;
    const bool confirmed = http::client::Get(confirmUrl.c_str(), cookieLine.c_str(),
                                             wtc::TransferOptions(&progress), body, 0);
    fsNotifyEndCopy(localPath, worker);
    if (!confirmed) {
        return false;
    }
    util::JsonValue result;
    util::JsonReader::Parse(
        wxString::FromUTF8(static_cast<const char*>(body.GetData()), body.GetDataLen()), result,
        false);
    if (!result["response"].IsBool() || !result["response"].AsBool()) {
        QX_LOG_ERROR("WebPost|Il server ha restituito un errore: '%s'",
                     result["msgerr"].IsString() ? result["msgerr"].AsString() : wxString());
        return false;
    }
    return true;
}

}  // namespace

int fsWebCopy(const char* infoPath, Worker* worker) {
    QX_LOG_DEBUG("WebCopy|Inizio webcopy file '%s'", wxString::FromUTF8(infoPath));
    std::vector<wxString> lines;
    bool ok = false;
    if (ReadInstructions(infoPath, &lines)) {
        ok = CopyDownloaded(lines, worker);
    } else {
        QX_LOG_ERROR("WebCopy|ERRORE lettura di '%s' non riuscita", wxString::FromUTF8(infoPath));
    }
    _fsRemoveFile(infoPath);
    QX_LOG_DEBUG("WebCopy|Uscita bResult: %d", ok ? 1 : 0);
    return ok ? 1 : -1;
}

int fsWebPost(const char* infoPath, Worker* worker) {
    QX_LOG_DEBUG("WebPost|Inizio webpost strFileName: '%s'", wxString::FromUTF8(infoPath));
    std::vector<wxString> lines;
    bool ok = false;
    if (ReadInstructions(infoPath, &lines)) {
        ok = PostAndConfirm(lines, worker);
    } else {
        QX_LOG_ERROR("WebPost|ERRORE lettura di '%s' non riuscita", wxString::FromUTF8(infoPath));
    }
    _fsRemoveFile(infoPath);
    QX_LOG_DEBUG("WebPost|Uscita bResult: %d", ok ? 1 : 0);
    return ok ? 1 : -1;
}
