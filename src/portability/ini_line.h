// The syntax of one INI line: what the file scan needs to find sections and
// entries, and to rewrite an entry's value in place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace portability {

struct IniLine {
    enum class Kind { kBlank, kHeader, kEntry, kOther };
    Kind kind = Kind::kOther;
    // Section or key name: from its first non-blank character, trailing blanks cut.
    std::string_view name;
    // Entry value with escaped ";" resolved and the blank options applied.
    std::string value;
    // Offsets inside the line: the value's text starts at valueBegin (just
    // after the "="); what follows valueEnd (blanks, comment) is kept when the
    // value is replaced.
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

// Parses one line given without its line feed. A carriage return before the
// feed is part of the line like any other character and not a blank: a value
// that runs to the end of a "\r\n" line ends with it, while a comment after
// the value takes it along.
IniLine ParseIniLine(std::string_view line, bool skipLeadingBlanks, bool cutTrailingBlanks);

// The text to store after "=" so that the entry reads back as value (each ";"
// escaped with a backslash). False when no stored text reads back as value:
// a line break, or a ";" after an odd number of backslashes.
bool EscapeIniValue(std::string_view value, std::string* stored);

// Whether a section and a key can be written as a header and an entry that
// read back under the same names: no line breaks, no blanks at either end,
// no "]" or ";" in a section, no "=" or ";" in a key nor "[" at its start.
bool IniStorable(std::string_view section, std::string_view key);

}  // namespace portability
