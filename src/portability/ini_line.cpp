#include "portability/ini_line.h"

namespace portability {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t SkipBlanks(std::string_view text, std::size_t at, std::size_t end) {
    while (at < end && IsBlank(text[at])) {
        ++at;
    }
    return at;
}

std::size_t CutBlanks(std::string_view text, std::size_t begin, std::size_t end) {
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return end;
}

// Backslashes that directly precede text[at], not looking before `begin`.
std::size_t BackslashesBefore(std::string_view text, std::size_t begin, std::size_t at) {
    std::size_t count = 0;
    while (at > begin && text[at - 1] == '\\') {
        --at;
        ++count;
    }
    return count;
}

// "[" name "]" with optional blanks; a ";" before the "]" makes it no header.
bool ParseHeader(std::string_view line, std::size_t open, IniLine* parsed) {
    const std::size_t close = line.find(']', open);
    if (close == std::string_view::npos) {
        return false;
    }
    const std::size_t comment = line.find(';', open);
    if (comment != std::string_view::npos && comment < close) {
        return false;
    }
    const std::size_t begin = SkipBlanks(line, open + 1, close);
    parsed->kind = IniLine::Kind::kHeader;
    parsed->name = line.substr(begin, CutBlanks(line, begin, close) - begin);
    return true;
}

}  // namespace

IniLine ParseIniLine(std::string_view line, bool skipLeadingBlanks, bool cutTrailingBlanks) {
    IniLine parsed;
    const std::size_t end = line.size();
    const std::size_t first = SkipBlanks(line, 0, end);
    if (first == end) {
        parsed.kind = IniLine::Kind::kBlank;
        return parsed;
    }
    if (line[first] == '[' && ParseHeader(line, first, &parsed)) {
        return parsed;
    }
    const std::size_t equals = line.find('=', first);
    if (equals >= end) {
        return parsed;
    }
    const std::size_t comment = line.find(';', first);
    if (comment < equals) {
        return parsed;
    }
    parsed.kind = IniLine::Kind::kEntry;
    parsed.name = line.substr(first, CutBlanks(line, first, equals) - first);

    // The value ends at the first ";" after an even number of backslashes;
    // after an odd number the ";" is part of the value and one backslash goes.
    const std::size_t begin = equals + 1;
    std::size_t stop = begin;
    std::string value;
    for (; stop < end; ++stop) {
        if (line[stop] == ';') {
            if (BackslashesBefore(line, begin, stop) % 2 == 0) {
                break;
            }
            value.pop_back();
        }
        value.push_back(line[stop]);
    }
    parsed.valueBegin = begin;
    parsed.valueEnd = cutTrailingBlanks ? CutBlanks(line, begin, stop) : stop;
    if (cutTrailingBlanks) {
        value.erase(CutBlanks(value, 0, value.size()));
    }
    if (skipLeadingBlanks) {
        value.erase(0, SkipBlanks(value, 0, value.size()));
    }
    parsed.value = std::move(value);
    return parsed;
}

bool EscapeIniValue(std::string_view value, std::string* stored) {
    stored->clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            return false;
        }
        if (c == ';') {
            if (BackslashesBefore(value, 0, i) % 2 != 0) {
                return false;
            }
            stored->push_back('\\');
        }
        stored->push_back(c);
    }
    return true;
}

bool IniStorable(std::string_view section, std::string_view key) {
    const auto plain = [](std::string_view name, std::string_view forbidden) {
        if (!name.empty() && (IsBlank(name.front()) || IsBlank(name.back()))) {
            return false;
        }
        return name.find_first_of(forbidden) == std::string_view::npos;
    };
    using namespace std::string_view_literals;
    return plain(section, "\r\n];"sv) && plain(key, "\r\n=;"sv) &&
           (key.empty() || key.front() != '[');
}

}  // namespace portability
