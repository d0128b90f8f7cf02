// An HTTP response under construction and its wire form.
#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/header.h"
#include "http/status.h"

namespace http {

class Connection;
class Request;
struct FileBody;

class Response {
  public:
    // status = code, then MakeFromCode(code).
    Response(Connection* connection, Request* request, Status::StatusCode code);
    // status = 200, then MakeFromFile(path, charset).
    Response(Connection* connection, Request* request, const wxString& path,
             const wxString& charset);
    virtual ~Response() = default;

    // The file with its MIME type; the 404 page when no regular file is
    // there, the 400 page when it cannot be opened. The file is kept open
    // and read only as the body is written, block by block.
    virtual bool MakeFromFile(const wxString& path, const wxString& charset);
    // UTF-8 text with "Content-Type: <contentType>; utf-8" and the common headers.
    virtual bool MakeFromText(const wxString& text, const wxString& contentType);
    // Sets the status; 400 and 404 carry the server's error page, other codes
    // have no headers and no body until the caller adds them.
    virtual bool MakeFromCode(Status::StatusCode code);

    Headers& GetHeaders() { return headers_; }
    const Headers& GetHeaders() const { return headers_; }
    const Status& GetStatus() const { return status_; }
    // The body held in memory (a file body comes after it, see WriteBody).
    const wxMemoryBuffer& GetBody() const { return body_; }
    void AppendBody(const void* data, size_t length) { body_.AppendData(data, length); }
    bool HasFileBody() const { return file_ != nullptr; }
    // The whole body's length: the bytes held plus the file's size when opened.
    uint64_t GetBodyLength() const;

    // Status line, header lines and the blank line.
    std::string HeadToWire() const;
    // Hands the body to sink in pieces of at most kBlockSize bytes (a file is
    // read one block at a time, never whole). False when sink refuses a piece
    // or the file ends early or cannot be read.
    static constexpr size_t kBlockSize = 64 * 1024;
    bool WriteBody(const std::function<bool(const char*, size_t)>& sink) const;
    // Head and whole body in one string, exactly as sent; reads a file body
    // whole, so it suits small responses and tests only.
    std::string ToWire() const;

  private:
    void SetCommonHeaders(const wxString& contentType);

    Connection* connection_;
    Request* request_;
    Status status_;
    wxString version_ = "HTTP/1.1";
    wxMemoryBuffer body_{1024};
    std::shared_ptr<const FileBody> file_;  // shared by copies; closed with the last
    Headers headers_;
};

}  // namespace http
