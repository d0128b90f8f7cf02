#include "json/json.h"

#include <wx/debug.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

namespace util {

// Vectors of values must move their elements when they grow, not copy them.
static_assert(std::is_nothrow_move_constructible_v<JsonValue>);

namespace {

const JsonValue& MissingValue() {
    static const JsonValue missing = JsonValue::Missing();
    return missing;
}

// Shortest text that reads back to the same double, with a "." or an exponent
// so that it reads back as a double and not as an integer.
wxString DoubleToText(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return wxString::FromAscii(text.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// JsonValue

JsonValue::JsonValue(bool value) : type_(Type::Bool), bool_(value) {}
JsonValue::JsonValue(int value) : type_(Type::Int), int_(value) {}
JsonValue::JsonValue(unsigned int value) : type_(Type::Int), int_(value) {}
JsonValue::JsonValue(long value) : type_(Type::Int), int_(value) {}
JsonValue::JsonValue(long long value) : type_(Type::Int), int_(value) {}
JsonValue::JsonValue(unsigned long value) : JsonValue(static_cast<unsigned long long>(value)) {}
JsonValue::JsonValue(unsigned long long value) {
    if (value <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
        type_ = Type::Int;
        int_ = static_cast<std::int64_t>(value);
    } else {
        type_ = Type::Double;
        double_ = static_cast<double>(value);
    }
}
JsonValue::JsonValue(double value) : type_(Type::Double), double_(value) {}
JsonValue::JsonValue(const wxString& value) : type_(Type::String), string_(value.ToStdWstring()) {}
JsonValue::JsonValue(const char* value)
    : type_(Type::String), string_(wxString::FromUTF8(value ? value : "").ToStdWstring()) {}
JsonValue::JsonValue(const wchar_t* value) : type_(Type::String), string_(value ? value : L"") {}

JsonValue JsonValue::Missing() {
    return JsonValue(Type::Missing);
}
JsonValue JsonValue::Array() {
    return JsonValue(Type::Array);
}
JsonValue JsonValue::Object() {
    return JsonValue(Type::Object);
}

wxString JsonValue::AsString() const {
    switch (type_) {
        case Type::Missing:
            return "true";
        case Type::Null:
            return "null";
        case Type::Bool:
            return bool_ ? "true" : "false";
        case Type::Int:
            return wxString::Format("%lld", static_cast<long long>(int_));
        case Type::Double:
            return DoubleToText(double_);
        case Type::String:
            return wxString(string_);
        case Type::Array:
        case Type::Object:
            break;
    }
    return wxString();
}

std::int64_t JsonValue::AsInt64(std::int64_t fallback) const {
    if (type_ == Type::Int) {
        return int_;
    }
    // -2^63 is exact as a double; 2^63 is the first value above the range.
    constexpr double kLimit = 9223372036854775808.0;
    if (type_ == Type::Double && std::trunc(double_) == double_ && double_ >= -kLimit &&
        double_ < kLimit) {
        return static_cast<std::int64_t>(double_);
    }
    return fallback;
}

int JsonValue::AsInt(int fallback) const {
    if (!IsNumber()) {
        return fallback;
    }
    if (type_ == Type::Double) {
        if (std::trunc(double_) != double_ || double_ < std::numeric_limits<int>::min() ||
            double_ > std::numeric_limits<int>::max()) {
            return fallback;
        }
        return static_cast<int>(double_);
    }
    if (int_ < std::numeric_limits<int>::min() || int_ > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return static_cast<int>(int_);
}

double JsonValue::AsDouble(double fallback) const {
    if (type_ == Type::Int) {
        return static_cast<double>(int_);
    }
    return type_ == Type::Double ? double_ : fallback;
}

bool JsonValue::AsBool(bool fallback) const {
    return type_ == Type::Bool ? bool_ : fallback;
}

std::size_t JsonValue::Size() const {
    if (type_ == Type::Array) {
        return items_.size();
    }
    return type_ == Type::Object ? members_.size() : 0;
}

bool JsonValue::HasMember(const wxString& key) const {
    return type_ == Type::Object && index_.count(key.ToStdWstring()) != 0;
}

const JsonValue& JsonValue::operator[](const wxString& key) const {
    if (type_ != Type::Object) {
        return MissingValue();
    }
    const auto found = index_.find(key.ToStdWstring());
    return found == index_.end() ? MissingValue() : members_[found->second].second;
}

JsonValue& JsonValue::Member(const wxString& key) {
    MakeContainer(Type::Object);
    std::wstring name = key.ToStdWstring();
    const auto found = index_.find(name);
    if (found != index_.end()) {
        return members_[found->second].second;
    }
    index_.emplace(name, members_.size());
    members_.emplace_back(std::move(name), JsonValue());
    return members_.back().second;
}

const JsonValue& JsonValue::Item(std::size_t index) const {
    if (type_ != Type::Array || index >= items_.size()) {
        return MissingValue();
    }
    return items_[index];
}

JsonValue& JsonValue::Append(JsonValue value) {
    MakeContainer(Type::Array);
    if (value.IsMissing()) {
        value = JsonValue();
    }
    items_.push_back(std::move(value));
    return items_.back();
}

JsonValue& JsonValue::Set(const wxString& key, JsonValue value) {
    if (value.IsMissing()) {
        value = JsonValue();
    }
    JsonValue& member = Member(key);
    member = std::move(value);
    return member;
}

bool JsonValue::Remove(const wxString& key) {
    if (type_ != Type::Object) {
        return false;
    }
    const auto found = index_.find(key.ToStdWstring());
    if (found == index_.end()) {
        return false;
    }
    const std::size_t position = found->second;
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(position));
    index_.erase(found);
    for (auto& entry : index_) {
        if (entry.second > position) {
            --entry.second;
        }
    }
    return true;
}

bool JsonValue::operator==(const JsonValue& other) const {
    if (type_ != other.type_) {
        return false;
    }
    switch (type_) {
        case Type::Missing:
        case Type::Null:
            return true;
        case Type::Bool:
            return bool_ == other.bool_;
        case Type::Int:
            return int_ == other.int_;
        case Type::Double:
            return double_ == other.double_;
        case Type::String:
            return string_ == other.string_;
        case Type::Array:
            return items_ == other.items_;
        case Type::Object:
            return members_ == other.members_;
    }
    return false;
}

void JsonValue::MakeContainer(Type type) {
    if (type_ == type) {
        return;
    }
    wxASSERT_MSG(type_ == Type::Null || type_ == Type::Missing,
                 "JSON value replaced by a container");
    *this = JsonValue(type);
}

// ---------------------------------------------------------------------------
// JsonReader
//
// A recursive descent over the wide characters of the text. Every step either
// consumes at least one character or ends a container, so any input ends; the
// depth limit bounds the recursion.

namespace {

class Parser {
  public:
    Parser(const wxString& text, bool tolerant) : text_(text.ToStdWstring()), tolerant_(tolerant) {}

    int Run(JsonValue& out) {
        out = JsonValue();
        SkipSpace();
        if (AtEnd()) {
            Error();  // nothing to read
            return errors_;
        }
        if (IsCloser(Peek())) {
            Error();
            ++pos_;
        } else {
            ParseValue(out, 0);
        }
        if (!stop_) {
            SkipSpace();
            if (!AtEnd()) {
                Error();  // text after the value
            }
        }
        return errors_;
    }

  private:
    static bool IsCloser(wchar_t c) { return c == L']' || c == L'}'; }
    static bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
    static bool IsWordChar(wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || IsDigit(c) || c == L'_';
    }
    static bool IsDelimiter(wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L',' || c == L':' ||
               c == L'[' || c == L']' || c == L'{' || c == L'}' || c == L'"' || c == L'/';
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    wchar_t Peek() const { return text_[pos_]; }
    void Error() { ++errors_; }
    // A deviation that only the tolerant mode forgives.
    void Forgivable() {
        if (!tolerant_) {
            ++errors_;
        }
    }

    void SkipSpace() {
        while (!AtEnd()) {
            const wchar_t c = Peek();
            if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r') {
                ++pos_;
            } else if (c == L'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == L'/') {
                Forgivable();
                pos_ = text_.find(L'\n', pos_);
                if (pos_ == std::wstring::npos) {
                    pos_ = text_.size();
                }
            } else if (c == L'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == L'*') {
                Forgivable();
                const std::size_t end = text_.find(L"*/", pos_ + 2);
                if (end == std::wstring::npos) {
                    Error();  // unterminated comment
                    pos_ = text_.size();
                } else {
                    pos_ = end + 2;
                }
            } else {
                return;
            }
        }
    }

    // Reads a value at a character that is not a closing bracket; consumes at
    // least one character. Returns false when no value could be read there.
    bool ParseValue(JsonValue& out, int depth) {
        const wchar_t c = Peek();
        if (c == L'{') {
            return ParseObject(out, depth + 1);
        }
        if (c == L'[') {
            return ParseArray(out, depth + 1);
        }
        if (c == L'"') {
            out = JsonValue(ParseStringPieces());
            return true;
        }
        if (c == L'-' || IsDigit(c)) {
            return ParseNumber(out);
        }
        if (IsWordChar(c)) {
            return ParseWord(out);
        }
        // Junk: skip it up to the next delimiter.
        Error();
        ++pos_;
        while (!AtEnd() && !IsDelimiter(Peek())) {
            ++pos_;
        }
        return false;
    }

    bool ParseWord(JsonValue& out) {
        const std::size_t start = pos_;
        while (!AtEnd() && IsWordChar(Peek())) {
            ++pos_;
        }
        const wxString word(text_.substr(start, pos_ - start));
        static const struct {
            const char* name;
            JsonValue value;
        } kWords[] = {
            {"true", JsonValue(true)}, {"false", JsonValue(false)}, {"null", JsonValue()}};
        for (const auto& known : kWords) {
            if (word.IsSameAs(known.name, false)) {
                if (word != known.name) {
                    Forgivable();
                }
                out = known.value;
                return true;
            }
        }
        Error();  // unknown word
        return false;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    static bool IsJsonNumber(const std::string& token, bool* integral) {
        std::size_t i = 0;
        const std::size_t n = token.size();
        const auto digits = [&] {
            const std::size_t start = i;
            while (i < n && token[i] >= '0' && token[i] <= '9') {
                ++i;
            }
            return i - start;
        };
        if (i < n && token[i] == '-') {
            ++i;
        }
        const std::size_t intStart = i;
        const std::size_t intDigits = digits();
        if (intDigits == 0 || (intDigits > 1 && token[intStart] == '0')) {
            return false;
        }
        *integral = true;
        if (i < n && token[i] == '.') {
            ++i;
            *integral = false;
            if (digits() == 0) {
                return false;
            }
        }
        if (i < n && (token[i] == 'e' || token[i] == 'E')) {
            ++i;
            *integral = false;
            if (i < n && (token[i] == '+' || token[i] == '-')) {
                ++i;
            }
            if (digits() == 0) {
                return false;
            }
        }
        return i == n;
    }

    bool ParseNumber(JsonValue& out) {
        std::string token;
        while (!AtEnd()) {
            const wchar_t c = Peek();
            if (!(IsDigit(c) || c == L'-' || c == L'+' || c == L'.' || c == L'e' || c == L'E')) {
                break;
            }
            token += static_cast<char>(c);
            ++pos_;
        }
        bool integral = false;
        if (!IsJsonNumber(token, &integral)) {
            Error();
            return false;
        }
        const char* first = token.data();
        const char* last = first + token.size();
        if (integral) {
            std::int64_t value = 0;
            const auto result = std::from_chars(first, last, value);
            if (result.ec == std::errc() && result.ptr == last) {
                out = JsonValue(static_cast<long long>(value));
                return true;
            }
        }
        // Locale-independent, unlike strtod.
        double value = 0.0;
        const auto result = std::from_chars(first, last, value);
        if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
            Error();  // out of range
            return false;
        }
        out = JsonValue(value);
        return true;
    }

    // One quoted string, and in the tolerant mode the quoted pieces that
    // follow it, separated by blanks or comments.
    wxString ParseStringPieces() {
        std::wstring result;
        ParseString(result);
        for (;;) {
            const std::size_t before = pos_;
            const int errorsBefore = errors_;
            SkipSpace();
            if (AtEnd() || Peek() != L'"') {
                // Not a piece: leave blanks and comments to the caller.
                pos_ = before;
                errors_ = errorsBefore;
                break;
            }
            Forgivable();
            ParseString(result);
        }
        return wxString(result);
    }

    int HexDigit(std::size_t at) const {
        if (at >= text_.size()) {
            return -1;
        }
        const wchar_t c = text_[at];
        if (c >= L'0' && c <= L'9') {
            return c - L'0';
        }
        if (c >= L'a' && c <= L'f') {
            return c - L'a' + 10;
        }
        if (c >= L'A' && c <= L'F') {
            return c - L'A' + 10;
        }
        return -1;
    }

    // Reads \uXXXX at pos_ (at the backslash); -1 when it is not one.
    long ReadUnicodeEscape() {
        if (pos_ + 1 >= text_.size() || text_[pos_] != L'\\' || text_[pos_ + 1] != L'u') {
            return -1;
        }
        long value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int digit = HexDigit(pos_ + 2 + i);
            if (digit < 0) {
                return -1;
            }
            value = value * 16 + digit;
        }
        pos_ += 6;
        return value;
    }

    void ParseUnicodeEscape(std::wstring& result) {
        const long unit = ReadUnicodeEscape();
        if (unit < 0) {
            Error();  // "\u" without four hex digits: keep the "u"
            pos_ += 2;
            result += L'u';
            return;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const std::size_t afterHigh = pos_;
            const long low = ReadUnicodeEscape();
            if (low >= 0xDC00 && low <= 0xDFFF) {
                if (sizeof(wchar_t) == 2) {
                    // UTF-16 strings (Windows) keep the pair as it was written.
                    result += static_cast<wchar_t>(unit);
                    result += static_cast<wchar_t>(low);
                } else {
                    result +=
                        static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                }
                return;
            }
            pos_ = afterHigh;  // whatever follows is read on its own
        } else if (unit < 0xDC00 || unit > 0xDFFF) {
            result += static_cast<wchar_t>(unit);
            return;
        }
        Error();  // unpaired surrogate
        result += L'\xFFFD';
    }

    void ParseString(std::wstring& result) {
        ++pos_;  // opening quote
        for (;;) {
            if (AtEnd()) {
                Error();  // unterminated string
                return;
            }
            const wchar_t c = Peek();
            if (c == L'"') {
                ++pos_;
                return;
            }
            if (c != L'\\') {
                if (c < 0x20) {
                    Error();  // raw control character: kept
                }
                result += c;
                ++pos_;
                continue;
            }
            if (pos_ + 1 >= text_.size()) {
                Error();
                ++pos_;
                continue;
            }
            const wchar_t escaped = text_[pos_ + 1];
            switch (escaped) {
                case L'"':
                case L'\\':
                case L'/':
                    result += escaped;
                    break;
                case L'b':
                    result += L'\b';
                    break;
                case L'f':
                    result += L'\f';
                    break;
                case L'n':
                    result += L'\n';
                    break;
                case L'r':
                    result += L'\r';
                    break;
                case L't':
                    result += L'\t';
                    break;
                case L'u':
                    ParseUnicodeEscape(result);
                    continue;
                default:
                    Error();  // invalid escape: the character is kept
                    result += escaped;
                    break;
            }
            pos_ += 2;
        }
    }

    // A closing bracket of the other kind at the end of a container: when an
    // enclosing container would take it, it stays for that one (this
    // container's own bracket is missing); otherwise it closes this one.
    void HandleForeignCloser() {
        const wchar_t opener = Peek() == L'}' ? L'{' : L'[';
        Forgivable();
        if (open_.find(opener) == std::wstring::npos) {
            ++pos_;
        }
    }

    // Too deep nesting ends the reading; the container is left out, so the
    // tree never holds more levels than the limit.
    bool EnterContainer(JsonValue& out, JsonValue value, int depth) {
        ++pos_;
        if (depth > JsonReader::kMaxDepth) {
            Error();
            stop_ = true;
            return false;
        }
        out = std::move(value);
        return true;
    }

    bool ParseArray(JsonValue& out, int depth) {
        if (!EnterContainer(out, JsonValue::Array(), depth)) {
            return false;
        }
        bool afterComma = false;
        bool first = true;
        while (!stop_) {
            SkipSpace();
            if (AtEnd()) {
                Forgivable();  // missing "]"
                break;
            }
            const wchar_t c = Peek();
            if (c == L']') {
                ++pos_;
                if (afterComma) {
                    Error();  // "[1,]"
                }
                break;
            }
            if (c == L'}') {
                HandleForeignCloser();
                break;
            }
            if (c == L',') {
                Error();  // "[,1]" or "[1,,2]"
                ++pos_;
                afterComma = true;
                continue;
            }
            if (!first && !afterComma) {
                Error();  // missing ","
            }
            first = false;
            afterComma = false;
            JsonValue element;
            open_.push_back(L'[');
            if (ParseValue(element, depth)) {
                out.Append(std::move(element));
            }
            open_.pop_back();
            SkipSpace();
            if (!AtEnd() && Peek() == L',') {
                ++pos_;
                afterComma = true;
            }
        }
        return true;
    }

    bool ParseObject(JsonValue& out, int depth) {
        if (!EnterContainer(out, JsonValue::Object(), depth)) {
            return false;
        }
        bool afterComma = false;
        bool first = true;
        while (!stop_) {
            SkipSpace();
            if (AtEnd()) {
                Forgivable();  // missing "}"
                break;
            }
            const wchar_t c = Peek();
            if (c == L'}') {
                ++pos_;
                if (afterComma) {
                    Error();  // {"a": 1,}
                }
                break;
            }
            if (c == L']') {
                HandleForeignCloser();
                break;
            }
            if (c == L',') {
                Error();
                ++pos_;
                afterComma = true;
                continue;
            }
            if (!first && !afterComma) {
                Error();  // missing ","
            }
            first = false;
            afterComma = false;
            open_.push_back(L'{');
            ParseMember(out, depth);
            open_.pop_back();
            SkipSpace();
            if (!AtEnd() && Peek() == L',') {
                ++pos_;
                afterComma = true;
            }
        }
        return true;
    }

    // name ":" value, at a character that is not a bracket or a comma.
    void ParseMember(JsonValue& object, int depth) {
        if (Peek() != L'"') {
            // Not a name: read over it (a whole value when it is one).
            Error();
            JsonValue ignored;
            ParseValue(ignored, depth);
            return;
        }
        const wxString key = ParseStringPieces();
        SkipSpace();
        if (AtEnd() || Peek() != L':') {
            Error();  // missing ":"; the member is dropped
            return;
        }
        ++pos_;
        SkipSpace();
        if (AtEnd() || IsCloser(Peek()) || Peek() == L',') {
            Error();  // missing value
            return;
        }
        JsonValue value;
        if (ParseValue(value, depth)) {
            object.Set(key, std::move(value));
        }
    }

    std::wstring text_;
    bool tolerant_;
    std::size_t pos_ = 0;
    int errors_ = 0;
    bool stop_ = false;
    std::wstring open_;  // the opening brackets of the enclosing containers
};

}  // namespace

int JsonReader::Parse(const wxString& text, JsonValue& out, bool tolerant) {
    JsonValue result;
    Parser parser(text, tolerant);
    const int errors = parser.Run(result);
    out = std::move(result);
    return errors;
}

// ---------------------------------------------------------------------------
// JsonWriter

namespace {

// The escape of a character that needs one (empty when it stands as itself).
wxString Escape(wxUint32 code) {
    switch (code) {
        case '"':
            return L"\\\"";
        case '\\':
            return L"\\\\";
        case '\b':
            return L"\\b";
        case '\f':
            return L"\\f";
        case '\n':
            return L"\\n";
        case '\r':
            return L"\\r";
        case '\t':
            return L"\\t";
        default:
            return code < 0x20 ? wxString::Format("\\u%04x", code) : wxString();
    }
}

bool NeedsEscape(wxUint32 code) {
    return code < 0x20 || code == '"' || code == '\\';
}

// Characters are appended in runs, not one by one: a long text costs a few
// block copies instead of a call per character.
void WriteString(const std::wstring& text, wxString& out) {
    out += L'"';
    size_t run = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const auto code = static_cast<wxUint32>(text[at]);
        if (NeedsEscape(code)) {
            out.append(text.data() + run, at - run);
            out += Escape(code);
            run = at + 1;
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += L'"';
}

size_t StringLength(const std::wstring& text) {
    size_t length = 2;
    for (const wchar_t c : text) {
        const auto code = static_cast<wxUint32>(c);
        length += NeedsEscape(code) ? Escape(code).length() : 1;
    }
    return length;
}

// The length of what WriteValue writes, so that the output grows once.
size_t ValueLength(const JsonValue& value) {
    switch (value.GetType()) {
        case JsonValue::Type::Missing:
        case JsonValue::Type::Null:
            return 4;
        case JsonValue::Type::Bool:
        case JsonValue::Type::Int:
        case JsonValue::Type::Double:
            return value.AsString().length();
        case JsonValue::Type::String:
            return StringLength(value.StringText());
        case JsonValue::Type::Array: {
            size_t length = 2;
            for (const JsonValue& item : value.Items()) {
                length += ValueLength(item) + 2;
            }
            return length;
        }
        case JsonValue::Type::Object: {
            size_t length = 2;
            for (const JsonValue::MemberPair& member : value.Members()) {
                length += StringLength(member.first) + 2 + ValueLength(member.second) + 2;
            }
            return length;
        }
    }
    return 0;
}

void WriteValue(const JsonValue& value, wxString& out) {
    switch (value.GetType()) {
        case JsonValue::Type::Missing:
        case JsonValue::Type::Null:
            out += "null";
            return;
        case JsonValue::Type::Bool:
        case JsonValue::Type::Int:
        case JsonValue::Type::Double:
            out += value.AsString();
            return;
        case JsonValue::Type::String:
            WriteString(value.StringText(), out);
            return;
        case JsonValue::Type::Array: {
            out += L'[';
            const char* separator = "";
            for (const JsonValue& item : value.Items()) {
                out += separator;
                WriteValue(item, out);
                separator = ", ";
            }
            out += L']';
            return;
        }
        case JsonValue::Type::Object: {
            out += L'{';
            const char* separator = "";
            for (const JsonValue::MemberPair& member : value.Members()) {
                out += separator;
                WriteString(member.first, out);
                out += ": ";
                WriteValue(member.second, out);
                separator = ", ";
            }
            out += L'}';
            return;
        }
    }
}

}  // namespace

wxString JsonWriter::Write(const JsonValue& value) {
    wxString out;
    out.reserve(ValueLength(value));
    WriteValue(value, out);
    return out;
}

}  // namespace util
