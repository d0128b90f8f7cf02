// An HTTP response under construction and its wire form.
#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

#include <string>

#include "http/header.h"
#include "http/status.h"

namespace http {

class Connection;
class Request;

class Response {
  public:
    // status = code, then MakeFromCode(code).
    Response(Connection* connection, Request* request, Status::StatusCode code);
    // status = 200, then MakeFromFile(path, charset).
    Response(Connection* connection, Request* request, const wxString& path,
             const wxString& charset);
    virtual ~Response() = default;

    // The file with its MIME type; the 404 page when no regular file is
    // there, the 400 page when it cannot be read.
    virtual bool MakeFromFile(const wxString& path, const wxString& charset);
    // UTF-8 text with "Content-Type: <contentType>; utf-8" and the common headers.
    virtual bool MakeFromText(const wxString& text, const wxString& contentType);
    // Sets the status; 400 and 404 carry the server's error page, other codes
    // have no headers and no body until the caller adds them.
    virtual bool MakeFromCode(Status::StatusCode code);

    Headers& GetHeaders() { return headers_; }
    const Headers& GetHeaders() const { return headers_; }
    const Status& GetStatus() const { return status_; }
    const wxMemoryBuffer& GetBody() const { return body_; }
    void AppendBody(const void* data, size_t length) { body_.AppendData(data, length); }

    // Status line, header lines, blank line and body, exactly as sent.
    std::string ToWire() const;

  private:
    void SetCommonHeaders(const wxString& contentType);

    Connection* connection_;
    Request* request_;
    Status status_;
    wxString version_ = "HTTP/1.1";
    wxMemoryBuffer body_{1024};
    Headers headers_;
};

}  // namespace http
