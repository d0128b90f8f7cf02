#include "http/response.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "http/connection.h"
#include "http/mime_types.h"
#include "http/pages.h"
#include "http/request.h"
#include "http/server.h"
#include "http/server_style.h"
#include "http/utility.h"
#include "portability/read_only_file.h"

namespace http {

// An open file served as a body, with its size when opened.
struct FileBody {
    portability::ReadOnlyFile file;
    uint64_t length = 0;
};

namespace {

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

// Appends text as bytes when it is all ASCII; false otherwise (what was
// appended then is the caller's to drop).
bool AppendAscii(std::string& to, const wxString& text) {
    for (wxUniChar c : text) {
        if (!c.IsAscii()) {
            return false;
        }
        to += static_cast<char>(c.GetValue());
    }
    return true;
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
    headers_.Set("Server", _httpServerStyle().serverHeader);
    headers_.Set("Vary", "Accept-Encoding,Cookie");
    headers_.Set("Date", wxDateTime::Now().Format("%a, %d %b %Y %H:%M:%S GMT", wxDateTime::UTC));
    headers_.Set("Cache-Control", "private, s-maxage=0, max-age=0, must-revalidate");
    headers_.Set("X-Content-Type-Options", "nosniff");
    headers_.Set("Content-Type", contentType);
    headers_.Set("Content-Length",
                 wxString::Format("%llu", static_cast<unsigned long long>(GetBodyLength())));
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
    if (_httpServerStyle().plainCodeBodies) {
        if (code == Status::OK || code == Status::SwitchingProtocols) {
            return true;
        }
        const std::string utf8 = Utility::ToUtf8(
            wxString::Format("(%d) %s", static_cast<int>(code), status_.GetDescription()));
        body_.AppendData(utf8.data(), utf8.size());
        headers_.Set("Content-Type", "text/plain; utf-8");
        headers_.Set("Content-Length", wxString::Format("%zu", body_.GetDataLen()));
        return true;
    }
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
    // A FIFO put there meanwhile cannot hold the thread; only a regular
    // file is served.
    auto body = std::make_shared<FileBody>();
    switch (body->file.Open(path)) {
        case portability::ReadOnlyFile::Opening::Unreadable:
            return MakeFromCode(Status::BadRequest);
        case portability::ReadOnlyFile::Opening::NotRegular:
            return MakeFromCode(Status::NotFound);
        case portability::ReadOnlyFile::Opening::Opened:
            break;
    }
    body->length = body->file.Length();
    file_ = std::move(body);
    wxString type = MimeTypes::Shared().TypeOf(path);
    if (!charset.empty()) {
        type << "; " << charset;
    }
    SetCommonHeaders(type);
    return true;
}

uint64_t Response::GetBodyLength() const {
    return body_.GetDataLen() + (file_ != nullptr ? file_->length : 0);
}

bool Response::WriteBody(const std::function<bool(const char*, size_t)>& sink) const {
    if (body_.GetDataLen() > 0 &&
        !sink(static_cast<const char*>(body_.GetData()), body_.GetDataLen())) {
        return false;
    }
    if (file_ == nullptr || file_->length == 0) {
        return true;
    }
    // At its own offsets: copies of this response may be written at once.
    std::vector<char> block(kBlockSize);
    uint64_t offset = 0;
    while (offset < file_->length) {
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(kBlockSize, file_->length - offset));
        const long n = file_->file.ReadAt(block.data(), wanted, offset);
        if (n <= 0 || !sink(block.data(), static_cast<size_t>(n))) {
            return false;  // shorter than announced, unreadable, or refused
        }
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

std::string Response::HeadToWire() const {
    std::string wire;
    wire.reserve(256);
    // The status line in ASCII, any other character as "_".
    const auto appendStatusText = [&wire](const wxString& text) {
        for (wxUniChar c : text) {
            wire += c.IsAscii() ? static_cast<char>(c.GetValue()) : '_';
        }
    };
    appendStatusText(version_);
    wire += ' ';
    wire += std::to_string(static_cast<int>(status_.GetCode()));
    wire += ' ';
    appendStatusText(status_.GetDescription());
    wire += "\r\n";
    for (const Header& h : headers_.Items()) {
        // Header lines are nearly always ASCII: copied as they are, without
        // building the line as wide text and converting it.
        const size_t start = wire.size();
        if (AppendAscii(wire, h.name) && (wire += ": ", AppendAscii(wire, h.value))) {
            wire += "\r\n";
        } else {
            wire.resize(start);
            wire += Utility::ToUtf8(h.name + ": " + h.value + "\r\n");
        }
    }
    wire += "\r\n";
    return wire;
}

std::string Response::ToWire() const {
    std::string wire = HeadToWire();
    WriteBody([&wire](const char* data, size_t length) {
        wire.append(data, length);
        return true;
    });
    return wire;
}

}  // namespace http
