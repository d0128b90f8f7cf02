#include "portability/ini_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "logging/relay.h"
#include "portability/ini_io.h"
#include "portability/ini_line.h"

namespace portability {
namespace {

using portability::IniLine;

const char* Shown(const char* text) {
    return text != nullptr ? text : "(null)";
}

void LogCall(const char* section, const char* key, const char* defaultValue, const char* path,
             bool isWriteMode) {
    QX_LOG_DEBUG(
        "ReadWriteIniKeyValue, lpSection:'%s', lpKey:'%s', lpDefaultValue:'%s', "
        "szPathAndFile:'%s', isWriteMode:%s",
        Shown(section), Shown(key), Shown(defaultValue), Shown(path),
        isWriteMode ? "true" : "false");
}

// Opens the file (read-only, or read-write and created when missing) and reads
// all of it. Returns false after logging the failure.
bool OpenIni(IniFile& file, const char* path, bool forWrite, std::string* contents) {
    if (path != nullptr && file.Open(path, forWrite) && file.ReadAll(contents)) {
        return true;
    }
    QX_LOG_ERROR("Errore '%s' in apertura file ini '%s'",
                 path != nullptr ? file.ErrorText() : std::string(std::strerror(EINVAL)),
                 Shown(path));
    contents->clear();
    file.Close();
    return false;
}

// Where the search for a section and key ended, and what it collected.
struct IniScan {
    enum class Stop { kEnd, kHeader, kKey };
    Stop stop = Stop::kEnd;
    bool sectionFound = false;
    std::string names;  // listing: each name followed by a zero byte
    // The line where the search stopped (kHeader, kKey) and its parse.
    std::size_t lineBegin = 0;
    std::size_t lineNext = 0;
    std::string_view lineText;
    IniLine line;
};

// Finds the key in the section, or lists the section names (null section) or
// the key names of the section (null key).
IniScan ScanIni(std::string_view text, const char* section, const char* key, bool skipLeading,
                bool cutTrailing) {
    IniScan scan;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t feed = text.find('\n', begin);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        const std::size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
        const std::string_view lineText = text.substr(begin, end - begin);
        IniLine line = ParseIniLine(lineText, skipLeading, cutTrailing);
        const bool header = line.kind == IniLine::Kind::kHeader;
        const bool entry = line.kind == IniLine::Kind::kEntry;
        if (!scan.sectionFound) {
            if (header && section == nullptr) {
                scan.names.append(line.name).push_back('\0');
            } else if (header && line.name == section) {
                scan.sectionFound = true;
            }
        } else if (header || (entry && key != nullptr && line.name == key)) {
            scan.stop = header ? IniScan::Stop::kHeader : IniScan::Stop::kKey;
            scan.lineBegin = begin;
            scan.lineNext = next;
            scan.lineText = lineText;
            scan.line = std::move(line);
            return scan;
        } else if (entry && key == nullptr) {
            scan.names.append(line.name).push_back('\0');
        }
        begin = next;
    }
    return scan;
}

// Copies answer with its terminating zero when it is shorter than *size;
// *size becomes its length, which is returned. Without a size the capacity of
// result is unknown, so nothing is copied.
unsigned Answer(std::string_view answer, char* result, unsigned* size) {
    const unsigned length =
        answer.size() > UINT_MAX ? UINT_MAX : static_cast<unsigned>(answer.size());
    if (size == nullptr) {
        return length;
    }
    if (result != nullptr && answer.size() < *size) {
        std::memcpy(result, answer.data(), answer.size());
        result[answer.size()] = '\0';
    }
    *size = length;
    return length;
}

// The new text of the file from the changed line on, and where it goes.
std::string NewTail(const std::string& text, const IniScan& scan, const char* section,
                    const char* key, const std::string& stored, std::size_t* from) {
    const std::string entry = std::string(key) + "=" + stored + "\r\n";
    switch (scan.stop) {
        case IniScan::Stop::kKey: {
            *from = scan.lineBegin;
            // The old line keeps everything but its value; a value that ran
            // to the end of the line gets "\r\n".
            const std::string_view before = scan.lineText.substr(0, scan.line.valueBegin);
            const std::string_view after = scan.lineText.substr(scan.line.valueEnd);
            std::string tail(before);
            tail.append(stored);
            // A backslash at the value's end would escape the comment's ";".
            if (!stored.empty() && stored.back() == '\\' && !after.empty() && after[0] == ';') {
                tail.push_back(' ');
            }
            tail.append(after).append(after.empty() ? "\r\n" : "\n");
            return tail.append(text, scan.lineNext);
        }
        case IniScan::Stop::kHeader:
            *from = scan.lineBegin;
            return entry + text.substr(scan.lineBegin);
        case IniScan::Stop::kEnd:
            break;
    }
    *from = text.size();
    // A last line without its line feed (ending in a bare carriage return or
    // not) only gets the feed: "\r\n" would add a carriage return to it and
    // so change the value of an entry there.
    std::string tail = text.empty() || text.back() == '\n' ? "\r\n" : "\n";
    if (!scan.sectionFound) {
        tail.append("[").append(section).append("]\r\n");
    }
    return tail + entry;
}

bool WriteIni(const char* section, const char* key, const char* value, const char* path,
              bool skipLeading, bool cutTrailing) {
    std::string stored;
    if (section == nullptr || key == nullptr || value == nullptr || !IniStorable(section, key) ||
        !EscapeIniValue(value, &stored)) {
        QX_LOG_ERROR("Valore non scrivibile nel file ini '%s' - sezione: '%s', chiave: '%s'",
                     Shown(path), Shown(section), Shown(key));
        return false;
    }
    std::string text;
    IniFile file;
    if (!OpenIni(file, path, true, &text)) {
        return false;
    }
    const IniScan scan = ScanIni(text, section, key, skipLeading, cutTrailing);
    std::size_t from = 0;
    const std::string tail = NewTail(text, scan, section, key, stored, &from);
    const bool storedOk = StoreIniTail(file, from, tail, text.size());
    if (!storedOk) {
        QX_LOG_ERROR("Errore '%s' in scrittura file ini '%s'", file.ErrorText(), path);
    }
    return storedOk;
}

}  // namespace

unsigned ReadWriteIniKeyValue(const char* lpSection, const char* lpKey, const char* lpDefaultValue,
                              const char* szPathAndFile, bool isWriteMode, char* result,
                              unsigned* size, bool skipLeadingBlanks, bool cutTrailingBlanks) {
    LogCall(lpSection, lpKey, lpDefaultValue, szPathAndFile, isWriteMode);
    if (isWriteMode) {
        WriteIni(lpSection, lpKey, lpDefaultValue, szPathAndFile, skipLeadingBlanks,
                 cutTrailingBlanks);
        return 0;
    }
    std::string text;
    IniFile file;
    OpenIni(file, szPathAndFile, false, &text);
    const IniScan scan = ScanIni(text, lpSection, lpKey, skipLeadingBlanks, cutTrailingBlanks);
    if (lpSection == nullptr || lpKey == nullptr) {
        return Answer(scan.names + '\0', result, size);
    }
    if (scan.stop == IniScan::Stop::kKey) {
        return Answer(scan.line.value, result, size);
    }
    return Answer(lpDefaultValue != nullptr ? lpDefaultValue : "", result, size);
}

unsigned GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, unsigned size, const char* file) {
    unsigned limit = size;
    return ReadWriteIniKeyValue(section, key, defaultValue, file, false, buffer, &limit, true,
                                true);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file) {
    // The write mode of ReadWriteIniKeyValue, which answers 0 whatever happens;
    // shared callers test this result the Windows way (non-zero on success).
    LogCall(section, key, value, file, true);
    return WriteIni(section, key, value, file, true, true);
}

}  // namespace portability
