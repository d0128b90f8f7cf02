#include "http/request.h"

#include <cstring>
#include <cwctype>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "http/utility.h"

namespace http {

namespace {

// The head is cut the same way whether it is read as bytes (all ASCII, the
// usual case: no conversion of the whole head to wide text) or as decoded
// characters: every separator is ASCII, and UTF-8 never uses ASCII bytes
// inside a longer character.
template <typename CharT>
using Piece = std::basic_string<CharT>;
template <typename CharT>
using View = std::basic_string_view<CharT>;

wxString ToText(View<char> ascii) {
    return wxString::FromAscii(ascii.data(), ascii.size());
}

wxString ToText(View<wchar_t> wide) {
    return wxString(wide.data(), wide.size());
}

// Cuts text at every separator not preceded by a backslash; "\<sep>" stands
// for the separator itself. Adjacent separators give empty tokens.
template <typename CharT>
std::vector<Piece<CharT>> SplitEscaped(View<CharT> text, CharT separator) {
    std::vector<Piece<CharT>> tokens(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const CharT c = text[i];
        if (c == CharT('\\') && i + 1 < text.size() && text[i + 1] == separator) {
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

// The toolkit's trimming rule: only characters below 127 count as space.
template <typename CharT>
bool IsTrimmed(CharT c) {
    const auto code = static_cast<std::make_unsigned_t<CharT>>(c);
    return code < 127 && std::iswspace(static_cast<wint_t>(code)) != 0;
}

template <typename CharT>
View<CharT> Trim(View<CharT> text) {
    while (!text.empty() && IsTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    while (!text.empty() && IsTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// Cuts row at the first separator into trimmed name and value.
template <typename CharT>
bool SplitRow(View<CharT> row, View<CharT>& name, View<CharT>& value, CharT separator) {
    const size_t at = row.find(separator);
    if (at == View<CharT>::npos) {
        return false;
    }
    name = Trim(row.substr(0, at));
    value = Trim(row.substr(at + 1));
    return true;
}

struct Head {
    wxString method;
    wxString uri;
    wxString version;
};

// Request line, query and headers of a head (without its blank line).
template <typename CharT>
void ParseHead(View<CharT> text, Head& head, Fields& query, Headers& headers) {
    const std::vector<Piece<CharT>> lines = SplitEscaped(text, CharT('\n'));

    const std::vector<Piece<CharT>> tokens = SplitEscaped(View<CharT>(lines[0]), CharT(' '));
    auto token = [&](size_t i) {
        return i < tokens.size() ? Trim(View<CharT>(tokens[i])) : View<CharT>();
    };
    View<CharT> uri = token(1);
    const size_t question = uri.find(CharT('?'));
    if (question != View<CharT>::npos) {
        for (const Piece<CharT>& piece : SplitEscaped(uri.substr(question + 1), CharT('&'))) {
            View<CharT> name, value;
            if (SplitRow(View<CharT>(piece), name, value, CharT('='))) {
                query.Set(ToText(name), ToText(value));
            }
        }
        uri = uri.substr(0, question);
    }
    head.method = ToText(token(0));
    head.uri = ToText(uri);
    head.version = ToText(token(2));

    for (size_t i = 1; i < lines.size(); ++i) {
        View<CharT> name, value;
        if (SplitRow(View<CharT>(lines[i]), name, value, CharT(':'))) {
            headers.Set(ToText(name), ToText(value));
        }
    }
}

bool IsAscii(const char* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

View<wchar_t> ViewOf(const wxString& text) {
    return View<wchar_t>(text.wc_str(), text.length());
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
    const auto headLength = static_cast<size_t>(headEnd);
    Head head;
    if (IsAscii(data, headLength)) {
        ParseHead(View<char>(data, headLength), head, query_, headers_);
    } else {
        const wxString text = Utility::DecodeWire(data, headLength);
        ParseHead(ViewOf(text), head, query_, headers_);
    }
    method_ = std::move(head.method);
    uri_ = std::move(head.uri);
    version_ = std::move(head.version);

    if (method_ == wxS("POST") &&
        headers_[wxS("Content-Type")] == wxS("application/x-www-form-urlencoded")) {
        const wxString body = Utility::DecodeWire(data + headLength, length - headLength);
        for (const Piece<wchar_t>& piece : SplitEscaped(ViewOf(body), L'&')) {
            View<wchar_t> name, value;
            if (http::SplitRow(View<wchar_t>(piece), name, value, L'=')) {
                form_.Set(ToText(name), Utility::UrlDecode(ToText(value)));
            }
        }
    }
    return true;
}

}  // namespace http
