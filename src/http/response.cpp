#include "http/response.h"

#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/utils.h>

#include <mutex>

#include "http/connection.h"
#include "http/pages.h"
#include "http/request.h"
#include "http/server.h"
#include "http/utility.h"

namespace http {

namespace {

// The MIME database is shared process state and not documented as safe for
// concurrent use; connection threads look types up one at a time.
wxString MimeTypeFor(const wxString& path) {
    static std::mutex lock;
    const wxString ext = wxFileName(path).GetExt();
    if (ext.empty()) {
        return "text/plain";
    }
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(ext));
    wxString mime;
    if (!type || !type->GetMimeType(&mime) || mime.empty()) {
        return "text/plain";
    }
    return mime;
}

const char* PageFor(Connection* connection, Status::StatusCode code) {
    const Context* context = connection != nullptr ? &connection->GetContext() : nullptr;
    if (code == Status::BadRequest) {
        return context != nullptr ? context->page400 : PAGE400;
    }
    if (code == Status::NotFound) {
        return context != nullptr ? context->page404 : PAGE404;
    }
    return nullptr;
}

}  // namespace

Response::Response(Connection* connection, Request* request, Status::StatusCode code)
    : connection_(connection), request_(request), status_(code) {
    MakeFromCode(code);
}

Response::Response(Connection* connection, Request* request, const wxString& path,
                   const wxString& charset)
    : connection_(connection), request_(request), status_(Status::OK) {
    MakeFromFile(path, charset);
}

void Response::SetCommonHeaders(const wxString& contentType) {
    headers_.Set("Server", wxString::Format("Quorix HTTP Server(1.0) (%s)", wxGetOsDescription()));
    headers_.Set("Vary", "Accept-Encoding,Cookie");
    headers_.Set("Date", wxDateTime::Now().Format("%a, %d %b %Y %H:%M:%S GMT", wxDateTime::UTC));
    headers_.Set("Cache-Control", "private, s-maxage=0, max-age=0, must-revalidate");
    headers_.Set("X-Content-Type-Options", "nosniff");
    headers_.Set("Content-Type", contentType);
    headers_.Set("Content-Length", wxString::Format("%zu", body_.GetDataLen()));
    headers_.Set("Content-Language", "it");
}

bool Response::MakeFromText(const wxString& text, const wxString& contentType) {
    const std::string utf8 = Utility::ToUtf8(text);
    body_.AppendData(utf8.data(), utf8.size());
    SetCommonHeaders(contentType + "; utf-8");
    return true;
}

bool Response::MakeFromCode(Status::StatusCode code) {
    status_.SetCode(code);
    const char* page = PageFor(connection_, code);
    if (page == nullptr || *page == '\0') {
        return true;
    }
    // Method and URI come from the peer: escaped, so that a crafted URI cannot
    // put markup or script into a page served from the agent's own origin.
    wxString text = Utility::DecodeWire(page, strlen(page));
    text.Replace("%CODE%", wxString::Format("%d", static_cast<int>(code)));
    text.Replace("%DESCRIPTION%", status_.GetDescription());
    text.Replace("%METHOD%",
                 request_ != nullptr ? Utility::HtmlEscape(request_->GetMethod()) : wxString());
    text.Replace("%URI%",
                 request_ != nullptr ? Utility::HtmlEscape(request_->GetUri()) : wxString());
    const std::string utf8 = Utility::ToUtf8(text);
    body_.AppendData(utf8.data(), utf8.size());
    headers_.Set("Content-Type", "text/html; utf-8");
    headers_.Set("Content-Length", wxString::Format("%zu", body_.GetDataLen()));
    return true;
}

bool Response::MakeFromFile(const wxString& path, const wxString& charset) {
    if (!wxFileName::FileExists(path)) {
        return MakeFromCode(Status::NotFound);
    }
    wxFFile file;
    {
        wxLogNull quiet;  // an unreadable file is answered, not reported
        if (!file.Open(path, "rb")) {
            return MakeFromCode(Status::BadRequest);
        }
    }
    char block[1024];
    for (;;) {
        const size_t n = file.Read(block, sizeof block);
        if (n == 0) {
            break;
        }
        body_.AppendData(block, n);
    }
    if (file.Error()) {
        body_.SetDataLen(0);
        return MakeFromCode(Status::BadRequest);
    }
    wxString type = MimeTypeFor(path);
    if (!charset.empty()) {
        type << "; " << charset;
    }
    SetCommonHeaders(type);
    return true;
}

std::string Response::ToWire() const {
    std::string wire;
    const wxString statusLine = wxString::Format(
        "%s %d %s\r\n", version_, static_cast<int>(status_.GetCode()), status_.GetDescription());
    for (wxUniChar c : statusLine) {
        wire += c.IsAscii() ? static_cast<char>(c.GetValue()) : '_';
    }
    for (const Header& h : headers_.Items()) {
        wire += Utility::ToUtf8(h.name + ": " + h.value + "\r\n");
    }
    wire += "\r\n";
    wire.append(static_cast<const char*>(body_.GetData()), body_.GetDataLen());
    return wire;
}

}  // namespace http
