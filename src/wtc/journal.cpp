#include "wtc/journal.h"

#include <cstdio>
#include <ctime>

namespace wtc {

namespace {

constexpr size_t kOriginLimit = 200;
constexpr size_t kNameLimit = 40;

// The field on one line: control characters become spaces, and a field
// longer than limit is cut before the first byte of a character.
std::string Clean(const std::string& text, size_t limit) {
    std::string out = text.substr(0, limit);
    if (text.size() > limit) {
        size_t end = out.size();
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        out.resize(end);
    }
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

}  // namespace

std::string FormatJournalLine(const JournalRecord& record) {
    const std::time_t time = static_cast<std::time_t>(record.time);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = stamp;
    line += '\t';
    line += Clean(record.origin, kOriginLimit);
    line += '\t';
    line += Clean(record.capability, kNameLimit);
    line += '\t';
    line += Clean(record.command, kNameLimit);
    line += '\t';
    line += Clean(record.summary, kJournalSummaryLimit);
    return line;
}

bool ParseJournalLine(const std::string& line, JournalRecord* record) {
    std::string fields[5];
    size_t start = 0;
    for (int i = 0; i < 5; ++i) {
        const size_t tab = i < 4 ? line.find('\t', start) : line.size();
        if (tab == std::string::npos) {
            return false;
        }
        fields[i] = line.substr(start, tab - start);
        start = tab + 1;
    }
    std::tm utc{};
    char zone = 0;
    if (std::sscanf(fields[0].c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &utc.tm_year, &utc.tm_mon,
                    &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &zone) != 7 ||
        zone != 'Z') {
        return false;
    }
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    record->time = static_cast<std::int64_t>(timegm(&utc));
    record->origin = fields[1];
    record->capability = fields[2];
    record->command = fields[3];
    record->summary = fields[4];
    return true;
}

}  // namespace wtc
