// A parsed HTTP request: method, URI, version, headers, query and form fields.
#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

#include "http/field.h"
#include "http/header.h"

namespace http {

class Connection;

class Request {
  public:
    explicit Request(Connection* connection) : connection_(connection) {}
    // Parses at once; a request that fails to parse stays (partly) empty.
    Request(Connection* connection, const wxMemoryBuffer& buffer);
    virtual ~Request() = default;

    // Parses a head ending in "\r\n\r\n" (and an urlencoded POST body after
    // it). Returns false, setting nothing, when the blank line is missing.
    virtual bool Parse(const char* data, unsigned int length);
    virtual bool Parse(const wxMemoryBuffer& buffer);

    // Cuts row at the first separator into trimmed name and value; false when
    // there is no separator.
    static bool SplitRow(const wxString& row, wxString& name, wxString& value, wchar_t separator);

    Connection* GetConnection() const { return connection_; }
    const wxString& GetMethod() const { return method_; }
    const wxString& GetUri() const { return uri_; }
    const wxString& GetVersion() const { return version_; }
    const Headers& GetHeaders() const { return headers_; }
    const Fields& GetQuery() const { return query_; }
    const Fields& GetForm() const { return form_; }

  private:
    Connection* connection_;
    Headers headers_;
    Fields query_;
    Fields form_;
    wxString method_;
    wxString uri_;
    wxString version_;
};

}  // namespace http
