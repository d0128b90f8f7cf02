#include "protocol/invoke.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <string>

#include "http/client.h"
#include "json/json.h"
#include "logging/relay.h"
#include "print/pdf_print.h"
#include "protocol/answer_block.h"
#include "protocol/download_file.h"
#include "protocol/fs-private.h"
#include "protocol/invoke-private.h"
#include "protocol/mail_address.h"
#include "ui/tray_info.h"
#include "util/base64.h"
#include "util/text_encoding.h"
#include "wtc/desk.h"
#include "wtc/progress_frames.h"
#include "wtc/worker.h"

using util::JsonValue;

namespace {

constexpr char kNoAction[] = "{\"result\": false, \"value\":\"Parametri non corretti\"}";
constexpr char kDownloadFailed[] = "Durante il download del file si è verifcato un errore";
constexpr char kNoUrl[] = "L'URL non è stato specificato";

const char* Success(JsonValue extra, unsigned int* length) {
    JsonValue answer = JsonValue::Object();
    answer.Set("result", true);
    answer.Set("value", -1);
    for (auto& [name, value] : extra.Members()) {
        answer.Set(wxString(name), value);
    }
    return answer_block::Json(answer, length);
}

const char* Failure(const wxString& message, unsigned int* length) {
    JsonValue error = JsonValue::Object();
    error.Set("value", -1);
    error.Set("msg", message);
    JsonValue answer = JsonValue::Object();
    answer.Set("result", false);
    answer.Set("error", std::move(error));
    return answer_block::Json(answer, length);
}

// A member as text; an absent member (which the JSON tree reads as "true")
// is the empty text.
wxString TextMember(const JsonValue& request, const char* name) {
    const JsonValue& value = request[name];
    return value.IsMissing() ? wxString() : value.AsString();
}

wxString Base64Member(Worker* worker, const JsonValue& request, const char* name) {
    return util::Base64ToString(TextMember(request, name), worker->GetCodePage());
}

const char* HostName(Worker* worker, unsigned int* length) {
    return answer_block::Text("{\"result\": true, \"value\":\"" + invoke::HostName(worker) + "\"}",
                              length);
}

const char* SpecialFolders(Worker* worker, unsigned int* length) {
    const invoke::SpecialFolders folders = invoke::Folders();
    const int codePage = worker->GetCodePage();
    auto field = [codePage](const wxString& folder) {
        return std::string(util::StringToBase64(folder, codePage).utf8_str());
    };
    const std::string text = "{\"result\": true, \"value\": { \"home\":\"" + field(folders.home) +
                             "\", \"desktop\":\"" + field(folders.desktop) +
                             "\", \"documents\":\"" + field(folders.documents) + "\", \"temp\":\"" +
                             field(folders.temp) + "\", \"workdir\":\"" + field(folders.workdir) +
                             "\" }}";
    return answer_block::Text(text, length);
}

const char* MailTo(const JsonValue& request, unsigned int* length) {
    protocol::MailFields mail;
    mail.to = TextMember(request, "to");
    if (mail.to.empty()) {
        return Failure(wxString::FromUTF8("Il destinatario non è stato specificato"), length);
    }
    mail.cc = TextMember(request, "cc");
    mail.bcc = TextMember(request, "bcc");
    mail.subject = TextMember(request, "subject");
    mail.body = TextMember(request, "body");
    // The desktop's mail program composes the mail; nothing is sent here.
    if (!invoke::OpenMailAddress(protocol::MailToAddress(mail))) {
        return Failure("Impossibile avviare il programma di posta", length);
    }
    return Success(JsonValue::Object(), length);
}

const char* Files(Worker* worker, const JsonValue& request, unsigned int* length) {
    const wxString path = Base64Member(worker, request, "path");
    if (path.empty()) {
        return Failure(wxString::FromUTF8("Il path non è stato specificato"), length);
    }
    const wxString pattern = Base64Member(worker, request, "pattern");
    int flags = wxDIR_FILES | wxDIR_HIDDEN;
    if (request["flags"].AsInt(0) == 1) {
        flags |= wxDIR_DIRS;
    }
    wxArrayString files;
    if (wxDirExists(path)) {
        wxLogNull quiet;  // an unreadable subfolder is skipped, not reported
        wxDir::GetAllFiles(path, &files, pattern, flags);
    }
    JsonValue list = JsonValue::Array();
    for (const wxString& file : files) {
        list.Append(util::StringToBase64(file, worker->GetCodePage()));
    }
    JsonValue extra = JsonValue::Object();
    extra.Set("files", std::move(list));
    return Success(std::move(extra), length);
}

const char* SaveUrl(Worker* worker, const JsonValue& request, unsigned int* length) {
    const wxString url = Base64Member(worker, request, "url");
    if (url.empty()) {
        return Failure(wxString::FromUTF8(kNoUrl), length);
    }
    const wxString fileName = Base64Member(worker, request, "fileName");
    if (fileName.empty()) {
        return Failure(wxString::FromUTF8("Il path del file non è stato specificato"), length);
    }
    // No progress frames: the page waits for this one answer.
    if (!protocol::DownloadReplacing(url, fileName, wtc::TransferOptions(nullptr))) {
        return Failure(wxString::FromUTF8(kDownloadFailed), length);
    }
    return Success(JsonValue::Object(), length);
}

const char* PrintRemotePdf(Worker* worker, const JsonValue& request, unsigned int* length) {
    const wxString url = Base64Member(worker, request, "url");
    if (url.empty()) {
        return Failure(wxString::FromUTF8(kNoUrl), length);
    }
    const wxString printer = Base64Member(worker, request, "printerName");
    if (printer.empty()) {
        return Failure(wxString::FromUTF8("La stampante non è stata specificata"), length);
    }
    const std::string path = _fsMakeTempPdf("wtc");
    if (path.empty()) {
        return Failure(wxString::FromUTF8(kDownloadFailed), length);
    }
    if (!http::client::Get(url.utf8_str(), nullptr, path.c_str(), wtc::TransferOptions(nullptr),
                           0)) {
        _fsRemoveFile(path);
        return Failure(wxString::FromUTF8(kDownloadFailed), length);
    }
    QX_LOG_MESSAGE("Stampa in corso su '%s' del documento '%s'", printer, wxString::FromUTF8(path));
    auto utf8 = [](const wxString& text) { return std::string(text.utf8_str()); };
    auto thread = std::make_unique<print::PrintThread>(
        utf8(printer), path, utf8(Base64Member(worker, request, "pwd")),
        utf8(Base64Member(worker, request, "range")), request["paperSize"].AsInt(7),
        request["copies"].AsInt(1), request["landscape"].AsInt(0),
        request["fitToPage"].AsInt(1) != 0, request["duplex"].AsInt(0), request["tray"].AsInt(0),
        [](const std::string& title, const std::string& text, int icon) {
            wtcShowTrayInfo(wxString::FromUTF8(title), wxString::FromUTF8(text), icon);
        });
    // The thread owns the file from here: it removes it once printed, and a
    // thread that cannot start removes it at once.
    thread->removeFile = true;
    print::PrintThread::Start(std::move(thread));
    return Success(JsonValue::Object(), length);
}

// Only the base64 alphabet survives: the page's text may carry line breaks
// or other characters inside the image data.
std::string ImageBytes(const wxString& text) {
    std::string kept;
    kept.reserve(text.length());
    for (wxUniChar c : text) {
        const wxUniChar::value_type v = c.GetValue();
        if ((v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z') || (v >= '0' && v <= '9') ||
            v == '+' || v == '/') {
            kept += static_cast<char>(v);
        }
    }
    return util::base64::Decode(kept.data(), kept.size());
}

const char* PrintScreen(Worker* worker, const JsonValue& request, unsigned int* length) {
    const wxString image = TextMember(request, "img");
    if (image.empty()) {
        invoke::ReportMissingScreenPicture();
        return answer_block::Response(false, length);
    }
    const std::string path = invoke::SaveScreenPicture(ImageBytes(image));
    if (path.empty()) {
        return answer_block::Response(false, length);
    }
    wxString failure;
    const int result = worker->GetDesk().PrintImage({wxString::FromUTF8(path)}, failure);
    _fsRemoveFile(path);  // the print call removes it too, unless it gave up waiting
    if (result == 1) {
        return answer_block::Text("{\"result\": true}", length);
    }
    return answer_block::Text(
        "{\"result\": false, \"message\":\"" + worker->EncodeString(failure) + "\"}", length);
}

}  // namespace

const char* wtcInvokeHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    *length = 0;
    unsigned short command = 0;
    if (!reader.GetInteger(&command) || command != 1) {
        return nullptr;
    }
    wxString text;
    if (!reader.GetLargeString(&text, worker->GetCodePage())) {
        return answer_block::Response(false, length);
    }
    JsonValue request;
    util::JsonReader::Parse(text, request, true);
    if (!request.IsObject() || !request.HasMember("action")) {
        return answer_block::Text(kNoAction, length);
    }
    const wxString action = request["action"].AsString();
    QX_LOG_DEBUG("INVOKE: '%s'", action);
    if (action.IsSameAs("getHostName", false)) {
        return HostName(worker, length);
    }
    if (action.IsSameAs("getSpecialFolders", false)) {
        return SpecialFolders(worker, length);
    }
    if (action.IsSameAs("printScreen", false)) {
        return PrintScreen(worker, request, length);
    }
    if (action.IsSameAs("mailTo", false)) {
        return MailTo(request, length);
    }
    if (action.IsSameAs("getFiles", false)) {
        return Files(worker, request, length);
    }
    if (action.IsSameAs("saveUrl", false)) {
        return SaveUrl(worker, request, length);
    }
    if (action.IsSameAs("printRemotePDF", false)) {
        return PrintRemotePdf(worker, request, length);
    }
    return answer_block::Response(false, length);
}
