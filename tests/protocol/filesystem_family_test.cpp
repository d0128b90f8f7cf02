// The file system family's local commands through real frames: copy and
// move with the overwrite question, folders, deletion, file information,
// temporary folders, the file dialogs (a scripted desk) and listings.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <set>

#include "protocol/fs_fixture.h"
#include "support/files.h"
#include "util/base64.h"

namespace protocol_tests {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using FileSystemFamily = FsSession;

std::string Flag(bool value) {
    return std::string(1, value ? '\1' : '\0');
}

std::string Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

TEST_P(FileSystemFamily, CopyAndMoveVariants) {
    struct Case {
        const char* what;
        bool move;
        std::string flags;  // the optional trailing fields as sent
        bool destinationExists;
        int answer;  // the user's answer, 0 when no question may come
        bool expected;
    };
    const Case cases[] = {
        {"copy, no flags", false, "", false, 0, true},
        {"copy over a file, no flags: no question", false, "", true, 0, true},
        {"copy over a file, asked, yes", false, Flag(false) + Flag(true), true, wtc::kDeskYes,
         true},
        {"copy over a file, asked, no", false, Flag(false) + Flag(true), true, wtc::kDeskNo, false},
        {"copy, asked, nothing to overwrite", false, Flag(false) + Flag(true), false, 0, true},
        {"move", true, Flag(true), false, 0, true},
        {"move over a file, asked, yes", true, Flag(true) + Flag(true), true, wtc::kDeskYes, true},
        {"move over a file, asked, no", true, Flag(true) + Flag(true), true, wtc::kDeskNo, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source =
            Put("src" + std::to_string(n) + ".txt", "contenuto " + std::to_string(n));
        const std::string destination = Path("dst" + std::to_string(n) + ".txt");
        ++n;
        if (c.destinationExists) {
            Put(fs::path(destination).filename(), "vecchio");
        }
        const size_t questionsBefore = desk->QuestionCount();
        if (c.answer != 0) {
            desk->QueueAnswer(c.answer);
        }
        EXPECT_EQ(Fs(1, Str(source) + Str(destination) + c.flags),
                  c.expected ? kTrueText : kFalseText);
        EXPECT_EQ(desk->QuestionCount() - questionsBefore, c.answer != 0 ? 1u : 0u);
        if (c.answer != 0) {
            EXPECT_EQ(desk->Questions().back(), "Vuoi sovrascrivere '" + destination + "'?");
        }
        const std::string original = "contenuto " + std::to_string(n - 1);
        EXPECT_EQ(ReadWholeFile(destination),
                  c.expected ? original : (c.destinationExists ? "vecchio" : ""));
        EXPECT_EQ(fs::exists(source), !(c.move && c.expected));
        if (fs::exists(source)) {
            EXPECT_EQ(ReadWholeFile(source), original);
        }
    }
}

TEST_P(FileSystemFamily, CopyRefusesWhatItMustNotReplace) {
    const std::string source = Put("a.txt", "nuovo");
    // Windows separators are accepted.
    EXPECT_EQ(Fs(1, Str(Backslashed(source)) + Str(Backslashed(Path("b.txt")))), kTrueText);
    EXPECT_EQ(ReadWholeFile(Path("b.txt")), "nuovo");
    // A missing source, a folder as destination, a link at the destination.
    EXPECT_EQ(Fs(1, Str(Path("missing")) + Str(Path("c.txt"))), kFalseText);
    fs::create_directories(Path("folder"));
    EXPECT_EQ(Fs(1, Str(source) + Str(Path("folder"))), kFalseText);
    const std::string victim = Put("victim.txt", "intatto");
    fs::create_symlink(victim, Path("link.txt"));
    EXPECT_EQ(Fs(1, Str(source) + Str(Path("link.txt"))), kFalseText);
    EXPECT_EQ(ReadWholeFile(victim), "intatto");
    EXPECT_FALSE(fs::exists(Path("c.txt")));
    // No temporary copy is left beside the destinations.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(Path(""))) {
        entries += entry.path().filename().string()[0] == '.' ? 100 : 1;
    }
    EXPECT_EQ(entries, 5);  // a.txt, b.txt, folder, victim.txt, link.txt
}

TEST_P(FileSystemFamily, FoldersAndFiles) {
    struct Case {
        const char* what;
        unsigned short command;
        std::string name;
        std::string flags;
        int answer;  // 0: no question
        bool expected;
        bool existsAfter;
    };
    Put("full/inner/file.txt", "x");
    Put("empties/a/b/.keep-not", "");
    fs::remove(Path("empties/a/b/.keep-not"));
    Put("asked/file.txt", "x");
    Put("doomed/sub/file.txt", "x");
    Put("plain.txt", "x");
    Put("kept.txt", "x");
    const Case cases[] = {
        {"MKDIR with missing parents", 6, "new/a/b", "", 0, true, true},
        {"MKDIR of an existing folder", 6, "new/a/b", "", 0, true, true},
        {"MKDIR existing, asked, yes", 6, "new/a", Flag(true), wtc::kDeskYes, true, true},
        {"MKDIR existing, asked, no", 6, "new/a", Flag(true), wtc::kDeskNo, false, true},
        {"MKDIR over a file", 6, "plain.txt", "", 0, false, true},
        {"RMDIR of a folder with a file, not recursive", 7, "full", "", 0, false, true},
        {"RMDIR of empty folders, not recursive", 7, "empties", Flag(false) + Flag(false), 0, true,
         false},
        {"RMDIR asked, no", 7, "asked", Flag(true) + Flag(true), wtc::kDeskNo, false, true},
        {"RMDIR recursive", 7, "doomed", Flag(false) + Flag(true), 0, true, false},
        {"RMDIR of a file", 7, "plain.txt", Flag(false) + Flag(true), 0, false, true},
        {"RMDIR of nothing", 7, "none", "", 0, false, false},
        {"DELETE FILE asked, no", 8, "kept.txt", Flag(true), wtc::kDeskNo, false, true},
        {"DELETE FILE", 8, "plain.txt", "", 0, true, false},
        {"DELETE FILE of a folder", 8, "full", "", 0, false, true},
        {"DELETE FILE of nothing", 8, "none", "", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t questionsBefore = desk->QuestionCount();
        if (c.answer != 0) {
            desk->QueueAnswer(c.answer);
        }
        EXPECT_EQ(Fs(c.command, Str(Path(c.name)) + c.flags), c.expected ? kTrueText : kFalseText);
        EXPECT_EQ(desk->QuestionCount() - questionsBefore, c.answer != 0 ? 1u : 0u);
        EXPECT_EQ(fs::exists(Path(c.name)), c.existsAfter);
    }
    // The folder that held a file lost nothing.
    EXPECT_EQ(ReadWholeFile(Path("full/inner/file.txt")), "x");
    EXPECT_EQ(ReadWholeFile(Path("asked/file.txt")), "x");
    EXPECT_EQ(Fs(6, ""), kFalseText);  // no path
}

TEST_P(FileSystemFamily, FileInformation) {
    const std::string file = Put("info.txt", std::string(1234, 'z'));
    struct tm when = {};
    when.tm_year = 2021 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    when.tm_isdst = -1;
    const struct utimbuf times = {mktime(&when), mktime(&when)};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    EXPECT_EQ(
        Fs(9, Str(file)),
        Text("{\"response\": {\"size\": 1234, \"date\": \"20210304\", \"time\": \"05060700\"}}"));
    ASSERT_EQ(utime(Path("").c_str(), &times), 0);
    EXPECT_EQ(
        Fs(9, Str(Path(""))),
        Text("{\"response\": {\"size\": 0, \"date\": \"20210304\", \"time\": \"05060700\"}}"));
    EXPECT_EQ(Fs(9, Str(Path("missing"))), kFalseText);
    EXPECT_EQ(Fs(9, ""), kFalseText);
}

TEST_P(FileSystemFamily, TemporaryFolders) {
    const std::string temp = home.root.File("tmp");
    EXPECT_EQ(Fs(11, ""), Text("{\"response\": \"" + temp + "\"}"));
    EXPECT_EQ(Fs(11, Bytes({0})), kFalseText);  // one stray byte

    EXPECT_EQ(Fs(12, Str("abc") + U16(12)), Text("{\"response\": \"" + temp + "/abc_12_\"}"));
    EXPECT_TRUE(fs::is_directory(temp + "/abc_12_"));
    EXPECT_EQ(Fs(12, Str("abc") + U16(12)), kFalseText);  // it exists now
    // Only a name inside the temporary folder is made.
    for (const char* prefix : {"../abc", "a/b", "/abs", ".", "..", "a\\..\\b"}) {
        SCOPED_TRACE(prefix);
        EXPECT_EQ(Fs(12, Str(prefix) + U16(7)), kFalseText);
    }
    for (const std::string& made : {home.root.File("abc_7_"), temp + "/abs_7_", temp + "/._7_",
                                    temp + "/.._7_", temp + "/a\\..\\b_7_"}) {
        EXPECT_FALSE(fs::exists(made)) << made;
    }
    EXPECT_EQ(Fs(12, Str("abc")), kFalseText);  // no number
}

std::string DialogFields(unsigned short type, const std::string& defExt, const std::string& defDir,
                         const std::string& fileName, unsigned int flags = 0) {
    return U16(type) + Str(defExt) + Str("Testi|*.txt|Tutti|*|") + U32(2) + Str(defDir) + U32(260) +
           Str(fileName) + Str("Scegli") + U32(flags);
}

TEST_P(FileSystemFamily, FileDialogs) {
    auto dialog = [&](int type, const std::string& defExt, const std::string& chosen) {
        if (!chosen.empty()) {
            desk->QueueFileChoice(wxString::FromUTF8(chosen.c_str()));
        }
        return Parsed(Fs(20, DialogFields(static_cast<unsigned short>(type), defExt, Path(""),
                                          "nome  ")))["response"];
    };
    auto decoded = [](const util::JsonValue& response) {
        const wxString b64 = response["fileName"].AsString();
        return util::base64::Decode(b64.utf8_str(), b64.length());
    };
    // Type 5 shows nothing.
    util::JsonValue answer = dialog(5, "", "");
    EXPECT_EQ(answer["errorCode"].AsInt(), -5);
    EXPECT_EQ(answer["fileName"].AsString(), "");
    EXPECT_TRUE(desk->FileDialogs().empty());
    // Cancelled, then confirmed, for each kind.
    for (const int type : {2, 3, 4}) {
        answer = dialog(type, "", "");
        EXPECT_EQ(answer["errorCode"].AsInt(), -1);
        EXPECT_EQ(answer["fileName"].AsString(), "");
        answer = dialog(type, "", "/home/anna/scelta");
        EXPECT_EQ(answer["errorCode"].AsInt(), 1);
        EXPECT_EQ(decoded(answer), "/home/anna/scelta");
    }
    // The save dialog's extension, as the page wrote it.
    struct Ext {
        const char* defExt;
        const char* chosen;
        const char* expected;
    };
    for (const Ext& e : {Ext{"*.PDF", "/d/report.pdf", "/d/report.pdf"},
                         Ext{"*.PDF", "/d/report", "/d/report.PDF"},
                         Ext{"*.PDF", "/d/report.pdf.txt", "/d/report.pdf.txt.PDF"},
                         Ext{"", "/d/report", "/d/report"}}) {
        EXPECT_EQ(decoded(dialog(3, e.defExt, e.chosen)), e.expected) << e.defExt << e.chosen;
    }
    // The open dialog keeps its choice whatever defExt says.
    EXPECT_EQ(decoded(dialog(2, "pdf", "/d/report")), "/d/report");

    // What reaches the desk.
    const wtc::FileDialogRequest request = desk->FileDialogs().back();
    EXPECT_EQ(request.type, 2);
    EXPECT_EQ(request.filters, "Testi|*.txt|Tutti|*");
    EXPECT_EQ(request.defFilter, 2u);
    EXPECT_EQ(request.defDir, Path(""));
    EXPECT_EQ(request.fileName, "nome");
    EXPECT_EQ(request.title, "Scegli");
    desk->QueueFileChoice("/x");
    Fs(20, DialogFields(3, "", Backslashed(Path("")), "a\\b.txt", 0x2));
    EXPECT_EQ(desk->FileDialogs().back().defDir, Path(""));
    EXPECT_EQ(desk->FileDialogs().back().fileName, "a/b.txt");
    EXPECT_EQ(desk->FileDialogs().back().flags, 0x2u);
    // A folder that does not exist is not offered.
    desk->QueueFileChoice("/x");
    Fs(20, DialogFields(2, "", Path("missing"), ""));
    EXPECT_NE(desk->FileDialogs().back().defDir, Path("missing"));
    // A field missing gives false.
    EXPECT_EQ(Fs(20, DialogFields(2, "", "", "").substr(0, 20)), kFalseText);
}

TEST_P(FileSystemFamily, ChosenPathInTheSessionEncoding) {
    const std::string name = "/d/perch\xC3\xA8.txt";  // UTF-8
    auto chosenBytes = [&] {
        desk->QueueFileChoice(wxString::FromUTF8(name.c_str()));
        const wxString b64 =
            Parsed(Fs(20, DialogFields(2, "", "", "")))["response"]["fileName"].AsString();
        return util::base64::Decode(b64.utf8_str(), b64.length());
    };
    EXPECT_EQ(chosenBytes(), "/d/perch\xE8.txt");  // code page 0: one byte per character
    ASSERT_EQ(Ask(nextId_++, 111, U16(0) + Str("UTF8")), kTrueText);
    EXPECT_EQ(chosenBytes(), name);
}

TEST_P(FileSystemFamily, Listings) {
    Put("list/a.txt", "12345");
    Put("list/b.txt", "");
    Put("list/c.log", "");
    Put("list/.hidden.txt", "");
    fs::create_directories(Path("list/sub.txt"));
    const std::string folder = Path("list");

    auto open = [&](const std::string& pattern) {
        return Parsed(Fs(30, Str(folder) + Str(pattern)))["response"]["fileId"].AsInt();
    };
    auto all = [&](int id) {
        std::set<std::string> names;
        for (int i = 0; i < 10; ++i) {
            const std::string answer = Fs(32, U16(static_cast<unsigned int>(id)) + U16(260));
            if (answer == kFalseText) {
                break;
            }
            names.insert(std::string(Parsed(answer)["response"]["fileName"].AsString().utf8_str()));
        }
        return names;
    };
    struct Case {
        const char* pattern;
        std::set<std::string> names;
    };
    for (const Case& c : {Case{"*.txt", {"a.txt", "b.txt", "sub.txt"}}, Case{"?.log", {"c.log"}},
                          Case{"*", {"a.txt", "b.txt", "c.log", "sub.txt"}},
                          Case{"", {"a.txt", "b.txt", "c.log", "sub.txt"}}, Case{"z*", {}}}) {
        SCOPED_TRACE(c.pattern);
        const int id = open(c.pattern);
        ASSERT_EQ(id, 1);
        EXPECT_EQ(all(id), c.names);
        // Past the end, until it is closed.
        EXPECT_EQ(Fs(32, U16(1) + U16(0)), kFalseText);
        EXPECT_EQ(Fs(31, U16(1)), kTrueText);
        EXPECT_EQ(Fs(31, U16(1)), kFalseText);
        EXPECT_EQ(Fs(32, U16(1) + U16(0)), kFalseText);
    }

    // An entry's data are those of the entry in the listed folder.
    ASSERT_EQ(open("a.txt"), 1);
    const util::JsonValue entry = Parsed(Fs(32, U16(1) + U16(260)))["response"];
    EXPECT_EQ(entry["fileName"].AsString(), "a.txt");
    EXPECT_EQ(entry["fileSizeHigh"].AsInt(), 0);
    EXPECT_EQ(entry["fileSizeLow"].AsInt(), 5);
    const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
    for (const char* member : {"createTime", "lastAccTime", "lastModTime"}) {
        EXPECT_TRUE(std::regex_match(std::string(entry[member].AsString().utf8_str()), time))
            << member << ": " << entry[member].AsString();
    }

    // Twenty listings at most; a closed slot is taken again.
    for (int id = 2; id <= 20; ++id) {
        ASSERT_EQ(open("*"), id);
    }
    EXPECT_EQ(Fs(30, Str(folder) + Str("*")), kFalseText);
    EXPECT_EQ(Fs(31, U16(7)), kTrueText);
    EXPECT_EQ(open("*"), 7);
    for (unsigned int id : {0u, 21u, 0xFFFFu}) {
        EXPECT_EQ(Fs(32, U16(id) + U16(0)), kFalseText) << id;
        EXPECT_EQ(Fs(31, U16(id)), kFalseText) << id;
    }
    EXPECT_EQ(Fs(31, U16(20)), kTrueText);
    EXPECT_EQ(Fs(30, Str(Path("missing")) + Str("*")), kFalseText);
}

TEST_P(FileSystemFamily, FramesThatAreNotCommands) {
    ExpectNoAnswer(kFs, "");          // no command
    ExpectNoAnswer(kFs, Bytes({0}));  // half a command
    ExpectNoAnswer(kFs, U16(13));     // unknown commands
    ExpectNoAnswer(kFs, U16(99));
}

INSTANTIATE_TEST_SUITE_P(Protocols, FileSystemFamily, ::testing::Values(0, 1));

}  // namespace
}  // namespace protocol_tests
