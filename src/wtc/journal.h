// The journal of what each paired site did on this computer: every admitted
// session and every command that needs a capability (printing, files,
// programs, clipboard, network), per page origin, with a short summary that
// never holds file contents or clipboard text. The desktop program keeps it
// in a file of the user's data folder; tests keep what they like.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wtc {

// One record. Texts are UTF-8; time is seconds since the epoch.
struct JournalRecord {
    std::int64_t time = 0;
    std::string origin;      // the page origin ("" when the page sent none)
    std::string capability;  // a capability name, or "session" for an admitted session
    std::string command;     // the command's name ("OPEN" for a session)
    std::string summary;     // printer and lines, a path, a program's name, ...
};

inline constexpr char kSessionRecord[] = "session";

class Journal {
  public:
    virtual ~Journal() = default;
    // Takes a record from a command's thread. Must not wait for the disk: an
    // implementation that cannot keep up drops records and counts them.
    virtual void Record(JournalRecord record) = 0;
    // The origin's most recent records, oldest first, at most limit.
    virtual std::vector<JournalRecord> Recent(const std::string& origin, size_t limit) const = 0;
};

// Fields reach the journal on one line each: tabs, line ends and other
// control characters become spaces, and a summary is cut to this many bytes
// (at a character boundary).
inline constexpr size_t kJournalSummaryLimit = 240;

// "<time>\t<origin>\t<capability>\t<command>\t<summary>" (no line end), the
// time as "YYYY-MM-DDTHH:MM:SSZ" in UTC.
std::string FormatJournalLine(const JournalRecord& record);
// The record of a line written by FormatJournalLine; false for anything else.
bool ParseJournalLine(const std::string& line, JournalRecord* record);

}  // namespace wtc
