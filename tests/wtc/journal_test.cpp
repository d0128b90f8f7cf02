// The journal file: its line format, its bound over many records (rotation),
// reading recent records back after a restart, and a full queue that drops
// instead of waiting; and the per-family summaries, which must never carry
// file contents or clipboard text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"
#include "util/base64.h"
#include "wtc/file_journal.h"
#include "wtc/journal-private.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using testing_support::TempDir;

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

wtc::JournalRecord Make(int n, const std::string& origin = "https://a.example") {
    return wtc::JournalRecord{1765670400 + n, origin, "files", "DELETE FILE",
                              "'/home/u/doc-" + std::to_string(n) + ".txt'"};
}

TEST(JournalLine, FieldsStayOnOneLineAndReadBack) {
    struct Case {
        wtc::JournalRecord record;
        std::string line;
        wtc::JournalRecord readBack;
    };
    const std::string longUtf8 = std::string(wtc::kJournalSummaryLimit - 1, 'x') + "\xC3\xA8";
    const Case cases[] = {
        {{1765670400, "https://a.example", "printing", "CLOSE", "stampante 'P', 3 righe"},
         "2025-12-14T00:00:00Z\thttps://a.example\tprinting\tCLOSE\tstampante 'P', 3 righe",
         {1765670400, "https://a.example", "printing", "CLOSE", "stampante 'P', 3 righe"}},
        // A name with tabs and line ends cannot forge a second record.
        {{0, "o\tx", "files", "MKDIR", "'a\nb\r\tc'"},
         "1970-01-01T00:00:00Z\to x\tfiles\tMKDIR\t'a b  c'",
         {0, "o x", "files", "MKDIR", "'a b  c'"}},
        // Cut before a character that would not fit whole.
        {{0, "", "session", "OPEN", longUtf8},
         "1970-01-01T00:00:00Z\t\tsession\tOPEN\t" + longUtf8.substr(0, longUtf8.size() - 2),
         {0, "", "session", "OPEN", longUtf8.substr(0, longUtf8.size() - 2)}},
    };
    for (const Case& c : cases) {
        const std::string line = wtc::FormatJournalLine(c.record);
        EXPECT_EQ(line, c.line);
        wtc::JournalRecord read;
        ASSERT_TRUE(wtc::ParseJournalLine(line, &read)) << line;
        EXPECT_EQ(read.time, c.readBack.time);
        EXPECT_EQ(read.origin, c.readBack.origin);
        EXPECT_EQ(read.capability, c.readBack.capability);
        EXPECT_EQ(read.command, c.readBack.command);
        EXPECT_EQ(read.summary, c.readBack.summary);
    }
    wtc::JournalRecord ignored;
    for (const char* bad : {"", "x\ty\tz", "yesterday\to\tfiles\tMKDIR\t'a'"}) {
        EXPECT_FALSE(wtc::ParseJournalLine(bad, &ignored)) << bad;
    }
}

TEST(FileJournal, StaysWithinItsBoundAfterAHundredThousandRecords) {
    TempDir dir;
    const std::string folder = dir.File("Quorix");
    wtc::FileJournalLimits limits;  // the program's bounds
    constexpr int kRecords = 100000;
    {
        wtc::FileJournal journal(folder, limits);
        for (int n = 0; n < kRecords; ++n) {
            journal.Record(Make(n));
            // Waiting now and then keeps the queue from filling: every
            // record reaches the files, so rotation happens many times.
            if (n % 1000 == 999) {
                journal.Flush();
            }
        }
        journal.Flush();
        EXPECT_EQ(journal.Dropped(), 0u);
    }
    const std::uint64_t current = fs::file_size(folder + "/journal.log");
    const std::uint64_t rotated = fs::file_size(folder + "/journal.1.log");
    EXPECT_LE(current, limits.maxFileBytes);
    EXPECT_LE(rotated, limits.maxFileBytes);
    // Rotation keeps the newest lines: the rotated file is nearly full and
    // the current file ends with the last record.
    EXPECT_GT(rotated, limits.maxFileBytes - 600);  // less than one line short
    const std::vector<std::string> lines = Lines(folder + "/journal.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), wtc::FormatJournalLine(Make(kRecords - 1)));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(fs::status(folder + "/journal.log").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FileJournal, RecentRecordsOfAnOriginComeBackAfterARestart) {
    TempDir dir;
    const std::string folder = dir.File("Quorix");
    wtc::FileJournalLimits limits;
    limits.maxFileBytes = 4096;  // a few rotations
    {
        wtc::FileJournal journal(folder, limits);
        for (int n = 0; n < 200; ++n) {
            journal.Record(Make(n, n % 2 == 0 ? "https://a.example" : "https://b.example"));
        }
        const std::vector<wtc::JournalRecord> recent = journal.Recent("https://b.example", 3);
        ASSERT_EQ(recent.size(), 3u);
        EXPECT_EQ(recent.back().summary, Make(199).summary);
        EXPECT_EQ(recent.front().summary, Make(195).summary);
    }
    wtc::FileJournal reopened(folder, limits);
    const std::vector<wtc::JournalRecord> recent = reopened.Recent("https://a.example", 1000);
    // What the two files still hold: the newest, in order.
    ASSERT_FALSE(recent.empty());
    EXPECT_LT(recent.size(), 100u);
    EXPECT_EQ(recent.back().summary, Make(198).summary);
    for (size_t i = 1; i < recent.size(); ++i) {
        EXPECT_EQ(recent[i].time, recent[i - 1].time + 2);
    }
    EXPECT_TRUE(reopened.Recent("https://c.example", 10).empty());
}

// Without a data folder (no home), nothing is written at the root: the
// records are kept for the window only.
TEST(FileJournal, WithoutAFolderTheRecordsStayInMemory) {
    wtc::FileJournal journal("");
    ASSERT_EQ(journal.FilePath(), "/journal.log");
    const bool existedBefore = fs::exists(journal.FilePath());
    journal.Record(Make(1));
    journal.Flush();
    EXPECT_EQ(fs::exists(journal.FilePath()), existedBefore);
    EXPECT_EQ(journal.Recent("https://a.example", 10).size(), 1u);
}

TEST(FileJournal, AFullQueueDropsAndCountsInsteadOfWaiting) {
    TempDir dir;
    wtc::FileJournalLimits limits;
    limits.maxQueued = 0;  // the writer never keeps up
    wtc::FileJournal journal(dir.Path(), limits);
    for (int n = 0; n < 50; ++n) {
        journal.Record(Make(n));
    }
    journal.Flush();
    EXPECT_EQ(journal.Dropped(), 50u);
    EXPECT_FALSE(fs::exists(journal.FilePath()));
    // The window still shows them.
    EXPECT_EQ(journal.Recent("https://a.example", 100).size(), 50u);
}

// Records reach the window from three places (kept, queued for the writer,
// dropped from a full queue); whatever the writer has done meanwhile, the
// window lists them once each, oldest first.
TEST(FileJournal, TheWindowListsQueuedKeptAndDroppedRecordsInOrder) {
    TempDir dir;
    wtc::FileJournalLimits limits;
    limits.maxQueued = 3;
    wtc::FileJournal journal(dir.Path(), limits);
    const auto summaries = [&] {
        std::vector<std::string> found;
        for (const wtc::JournalRecord& record : journal.Recent("https://a.example", 100)) {
            found.push_back(record.summary);
        }
        return found;
    };
    std::vector<std::string> expected;
    for (int n = 0; n < 40; ++n) {
        journal.Record(Make(n));
        expected.push_back(Make(n).summary);
        ASSERT_EQ(summaries(), expected) << "after record " << n;
    }
    EXPECT_GT(journal.Dropped(), 0u);
    journal.Flush();
    EXPECT_EQ(summaries(), expected);
}

TEST(FileJournal, TheWriterNotesHowManyRecordsWereLost) {
    TempDir dir;
    wtc::FileJournalLimits limits;
    limits.maxQueued = 1;
    wtc::FileJournal journal(dir.Path(), limits);
    // Records until one was dropped, then one that is written after it.
    while (journal.Dropped() == 0) {
        journal.Record(Make(0));
    }
    journal.Flush();
    journal.Record(Make(1));
    journal.Flush();
    const std::string text = ReadWholeFile(journal.FilePath());
    EXPECT_NE(text.find("\tjournal\tDROPPED\t"), std::string::npos) << text;
}

// --- Summaries ---------------------------------------------------------

std::string U16(unsigned int v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string U32(unsigned int v) {
    return U16(v >> 16) + U16(v & 0xFFFF);
}
std::string Str(const std::string& s) {
    return U16(static_cast<unsigned int>(s.size() + 1)) + s + std::string(1, '\0');
}
std::string LargeStr(const std::string& s) {
    return U32(static_cast<unsigned int>(s.size() + 1)) + s + std::string(1, '\0');
}
std::string B64(const std::string& s) {
    return util::base64::Encode(s.data(), s.size());
}

const char kSecret[] = "QRX-SECRET-7f3a";

// A summary for the fields, or "-" when the command is not journaled.
std::string Summary(unsigned short family, unsigned short command, const std::string& fields,
                    wtc::JournalSessionState& state) {
    wxMemoryBuffer buffer;
    buffer.AppendData(fields.data(), fields.size());
    util::BufferReader reader(buffer);
    const auto note = wtc::SummariseCommand(family, command, reader, 65001, state);
    if (!note) {
        return "-";
    }
    return std::string(wtc::CapabilityName(note->capability)) + "|" + note->command + "|" +
           note->summary;
}

TEST(JournalSummaries, EachFamilyShowsWhatItActsOnAndNeverContents) {
    struct Case {
        unsigned short family, command;
        std::string fields;
        std::string expected;
    };
    const std::string secret = kSecret;
    const Case cases[] = {
        // A print job: its printer and lines, one record when it is submitted.
        {1, 18, LargeStr("Ufficio 3") + std::string(16, '\0') + LargeStr("titolo"), "-"},
        {1, 2, std::string(1, '\0'), "-"},
        {1, 4, U16(1) + U16(1) + Str(secret), "-"},
        {1, 4, U16(1) + U16(1) + Str(secret), "-"},
        {1, 3, U16(1) + std::string(1, '\0'), "printing|CLOSE|stampante 'Ufficio 3', 2 righe"},
        {1, 3, U16(2) + std::string(1, '\0'), "printing|CLOSE|stampante 'Ufficio 3', 0 righe"},
        {1, 26, Str("") + LargeStr(secret),
         "printing|PRINT PDF|stampante predefinita, PDF di 15 byte"},
        {1, 34, Str("P") + Str("/tmp/a.pdf"),
         "printing|PRINT LOCAL PDF|stampante 'P', file '/tmp/a.pdf'"},
        {1, 1, "", "-"},
        {1, 36, Str("P"), "-"},
        // Files: the paths.
        {2, 1, Str("/a") + Str("/b"), "files|COPY CLIENT2CLIENT|'/a' -> '/b'"},
        {2, 2, Str("/home/u/x.pdf") + U16(8000),
         "files|COPY CLIENT2SERVER|'/home/u/x.pdf' verso il server"},
        {2, 3, U16(1) + U16(1), "-"},
        {2, 4, Str("/d/y") + U32(10) + U16(1),
         "files|COPY SERVER2CLIENT|'/d/y' dal server, 10 byte"},
        {2, 5, Str(secret), "-"},
        {2, 8, Str("/d/y"), "files|DELETE FILE|'/d/y'"},
        {2, 11, "", "-"},
        {2, 20, U16(3), "files|OPENSAVE FILE DIALOG|salvataggio di un file"},
        {2, 32, U16(1) + U16(100), "-"},
        // Programs: the program's name, not its arguments.
        {4, 1, Str("/usr/bin/gedit " + secret) + U16(0), "programs|EXEC|programma 'gedit'"},
        {4, 1, Str("\"/opt/My App/run\" " + secret) + U16(0), "programs|EXEC|programma 'run'"},
        {4, 3, Str("open") + Str("https://x.example/") + U32(0),
         "programs|SHELL|open 'https://x.example/'"},
        // Clipboard: the operation only.
        {6, 2, Str(secret), "clipboard|SET TEXT|scrittura del testo"},
        {6, 1, "", "clipboard|GET TEXT|lettura del testo"},
        {7, 1, Str("10.0.0.1") + U16(9100) + U32(5), "network|CONNECT|10.0.0.1:9100"},
        {7, 2, U32(1) + Str(secret) + U32(5), "-"},
        // Invoke actions: the information ones are not journaled.
        {120, 1, LargeStr("{\"action\":\"getHostName\"}"), "-"},
        {120, 1, LargeStr("{\"action\":\"GETSPECIALFOLDERS\"}"), "-"},
        {120, 1, LargeStr("{\"action\":\"MailTo\"}"), "programs|mailTo|messaggio di posta"},
        {120, 1,
         LargeStr("{\"action\":\"saveUrl\",\"url\":\"" + B64("https://s/") + "\",\"fileName\":\"" +
                  B64("/tmp/f.bin") + "\"}"),
         "files|saveUrl|'/tmp/f.bin'"},
        {120, 1, LargeStr("{\"action\":\"printRemotePDF\",\"printerName\":\"" + B64("P2") + "\"}"),
         "printing|printRemotePDF|stampante 'P2'"},
        // Information.
        {111, 0, Str("utf8"), "-"},
        {111, 2, "", "-"},
    };
    wtc::JournalSessionState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + "/" + std::to_string(c.command));
        const std::string summary = Summary(c.family, c.command, c.fields, state);
        EXPECT_EQ(summary, c.expected);
        EXPECT_EQ(summary.find(kSecret), std::string::npos);
    }
}

}  // namespace
