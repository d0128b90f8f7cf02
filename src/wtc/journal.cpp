#include "wtc/journal.h"

#include <chrono>
#include <cstdio>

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
    // The calendar of the standard library: the same on every system (the C
    // library's UTC conversions are named differently on each).
    using namespace std::chrono;
    const sys_seconds at{seconds{record.time}};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{at - day};
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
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
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone = 0;
    if (std::sscanf(fields[0].c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour,
                    &minute, &second, &zone) != 7 ||
        zone != 'Z') {
        return false;
    }
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / month / day};
    record->time =
        (date + hours{hour} + minutes{minute} + seconds{second}).time_since_epoch().count();
    record->origin = fields[1];
    record->capability = fields[2];
    record->command = fields[3];
    record->summary = fields[4];
    return true;
}

}  // namespace wtc
