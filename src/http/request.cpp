#include "http/request.h"

#include <cstring>
#include <vector>

#include "http/utility.h"

namespace http {

namespace {

// Cuts text at every separator not preceded by a backslash; "\<sep>" stands
// for the separator itself. Adjacent separators give empty tokens.
std::vector<wxString> SplitEscaped(const wxString& text, wchar_t separator) {
    std::vector<wxString> tokens(1);
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == '\\' && i + 1 < text.length() && text[i + 1] == separator) {
            tokens.back() += separator;
            ++i;
        } else if (c == separator) {
            tokens.emplace_back();
        } else {
            tokens.back() += c;
        }
    }
    return tokens;
}

// Position of the first "\r\n\r\n" within data, or -1; a zero byte first
// also ends the search.
long FindHeadEnd(const char* data, unsigned int length) {
    for (unsigned int i = 0; i + 3 < length; ++i) {
        if (data[i] == '\0') {
            return -1;
        }
        if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n') {
            return static_cast<long>(i);
        }
    }
    return -1;
}

}  // namespace

Request::Request(Connection* connection, const wxMemoryBuffer& buffer) : connection_(connection) {
    Parse(buffer);
}

bool Request::Parse(const wxMemoryBuffer& buffer) {
    return Parse(static_cast<const char*>(buffer.GetData()),
                 static_cast<unsigned int>(buffer.GetDataLen()));
}

bool Request::SplitRow(const wxString& row, wxString& name, wxString& value, wchar_t separator) {
    const int at = row.Find(separator);
    if (at == wxNOT_FOUND) {
        return false;
    }
    name = row.Left(static_cast<size_t>(at)).Trim(true).Trim(false);
    value = row.Mid(static_cast<size_t>(at) + 1).Trim(true).Trim(false);
    return true;
}

bool Request::Parse(const char* data, unsigned int length) {
    if (data == nullptr) {
        return false;
    }
    const long headEnd = FindHeadEnd(data, length);
    if (headEnd < 0) {
        return false;
    }
    const wxString head = Utility::DecodeWire(data, static_cast<size_t>(headEnd));
    const std::vector<wxString> lines = SplitEscaped(head, L'\n');

    const std::vector<wxString> tokens = SplitEscaped(lines[0], L' ');
    auto token = [&](size_t i) {
        return i < tokens.size() ? wxString(tokens[i]).Trim(true).Trim(false) : wxString();
    };
    method_ = token(0);
    uri_ = token(1);
    version_ = token(2);

    const int question = uri_.Find('?');
    if (question != wxNOT_FOUND) {
        for (const wxString& piece :
             SplitEscaped(uri_.Mid(static_cast<size_t>(question) + 1), L'&')) {
            wxString name, value;
            if (SplitRow(piece, name, value, L'=')) {
                query_.Set(name, value);
            }
        }
        uri_ = uri_.Left(static_cast<size_t>(question));
    }

    for (size_t i = 1; i < lines.size(); ++i) {
        wxString name, value;
        if (SplitRow(lines[i], name, value, L':')) {
            headers_.Set(name, value);
        }
    }

    if (method_ == "POST" && headers_["Content-Type"] == "application/x-www-form-urlencoded") {
        const auto start = static_cast<size_t>(headEnd);
        const wxString body = Utility::DecodeWire(data + start, length - start);
        for (const wxString& piece : SplitEscaped(body, L'&')) {
            wxString name, value;
            if (SplitRow(piece, name, value, L'=')) {
                form_.Set(name, Utility::UrlDecode(value));
            }
        }
    }
    return true;
}

}  // namespace http
