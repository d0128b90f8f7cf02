// The file system family (2) where the Windows program differs from the
// Linux one: a question per operation, RMDIR removing everything, times in
// UTC, paths with backslashes, a listing table without limit, instruction
// files told by the end of the target's name, the GET URL body as a large
// buffer, and downloads that replace an existing target only when complete.
// winsock2.h brings windows.h, after itself as the socket headers need it.
#include <winsock2.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "protocol/fs_fixture.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "win/one_shot_server.h"

namespace protocol_tests {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using WindowsFileSystem = FsSession;

std::string Flag(bool value) {
    return std::string(1, value ? '\1' : '\0');
}

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

fs::path Native(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Sets a file's or folder's times to 2021-03-04 05:06:07.089 UTC.
void SetKnownTimes(const std::string& path) {
    const SYSTEMTIME utc = {2021, 3, 4, 4, 5, 6, 7, 89};
    FILETIME when;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &when));
    const HANDLE file = CreateFileW(Native(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, &when, &when, &when));
    CloseHandle(file);
}

TEST_P(WindowsFileSystem, EachOperationAsksItsOwnQuestionOnlyForAnExistingPath) {
    struct Case {
        const char* what;
        unsigned short command;
        std::string name;
        bool exists;
        std::string question;  // with the path in place of "%s"; "" for none
        int answer;
        bool expected;
        bool existsAfter;
    };
    const std::string copySource = Put("source.txt", "nuovo");
    Put("over.txt", "vecchio");
    Put("folder/inside.txt", "x");
    Put("kept/inside.txt", "x");
    Put("file.txt", "x");
    Put("kept.txt", "x");
    fs::create_directories(Path("made"));
    const Case cases[] = {
        {"copy over a file, yes", 1, "over.txt", true, "%s è già esistente\r\nsostituire il file?",
         wtc::kDeskYes, true, true},
        {"copy onto nothing", 1, "fresh.txt", false, "", 0, true, true},
        {"MKDIR existing, no", 6, "made", true, "Verrà creata la nuova cartella %s\r\nprocedere?",
         wtc::kDeskNo, false, true},
        {"MKDIR new: no question", 6, "new/a", false, "", 0, true, true},
        {"RMDIR, no", 7, "kept", true, "Eliminare definitivamente la cartella %s?", wtc::kDeskNo,
         false, true},
        // Not recursive, a file inside: the folder goes all the same.
        {"RMDIR, yes", 7, "folder", true, "Eliminare definitivamente la cartella %s?",
         wtc::kDeskYes, true, false},
        {"DELETE FILE, no", 8, "kept.txt", true, "Eliminare definitivamente il file %s?",
         wtc::kDeskNo, false, true},
        {"DELETE FILE, yes", 8, "file.txt", true, "Eliminare definitivamente il file %s?",
         wtc::kDeskYes, true, false},
        {"DELETE FILE of nothing", 8, "none.txt", false, "", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path(c.name);
        ASSERT_EQ(fs::exists(Native(path)), c.exists);
        const size_t before = desk->QuestionCount();
        if (c.answer != 0) {
            desk->QueueAnswer(c.answer);
        }
        const std::string fields = c.command == 1 ? Str(copySource) + Str(path) + Flag(false)
                                                  : Str(path) + Flag(true) + Flag(false);
        EXPECT_EQ(Fs(c.command, fields + (c.command == 1 ? Flag(true) : "")),
                  c.expected ? kTrueText : kFalseText);
        ASSERT_EQ(desk->QuestionCount() - before, c.question.empty() ? 0u : 1u);
        if (!c.question.empty()) {
            std::string expected = c.question;
            expected.replace(expected.find("%s"), 2, path);
            EXPECT_EQ(desk->Questions().back(), wxString::FromUTF8(expected));
        }
        EXPECT_EQ(fs::exists(Native(path)), c.existsAfter);
    }
    EXPECT_EQ(ReadWholeFile(Path("over.txt")), "nuovo");
}

TEST_P(WindowsFileSystem, PathsKeepTheirBackslashes) {
    const std::string source = Put("a b.txt", "contenuto");
    EXPECT_EQ(Fs(1, Str(Backslashed(source)) + Str(Backslashed(Path("c.txt")))), kTrueText);
    EXPECT_EQ(ReadWholeFile(Path("c.txt")), "contenuto");
    EXPECT_EQ(Fs(6, Str(Backslashed(Path("x\\y/z")))), kTrueText);
    EXPECT_TRUE(fs::is_directory(Native(Path("x/y/z"))));
    // A name with a backslash in it is a path of folders there, never a
    // name of its own.
    EXPECT_EQ(Fs(1, Str(source) + Str(Path("none\\d.txt"))), kFalseText);
}

TEST_P(WindowsFileSystem, EachCommandIsLoggedWithItsNameWorkerAndConnection) {
    testing_support::LogCapture log;
    const std::string source = Put("log.txt", "x");
    EXPECT_EQ(Fs(1, Str(source) + Str(Path("log2.txt"))), kTrueText);
    const std::vector<std::string> lines = log.Messages();
    const auto title = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("«b2 FS - COPY CLIENT2CLIENT» «5 [wrk:") != std::string::npos;
    });
    ASSERT_NE(title, lines.end());
    // A live connection, not the null of a worker that lost it.
    const size_t start = title->find(" - con:");
    ASSERT_NE(start, std::string::npos) << *title;
    const std::string pointer = title->substr(start + 7, title->find(']', start) - start - 7);
    EXPECT_NE(pointer.find_first_of("123456789abcdefABCDEF"), std::string::npos) << *title;
}

TEST_P(WindowsFileSystem, FileInformationIsInUtc) {
    const std::string file = Put("info.txt", std::string(1234, 'z'));
    fs::create_directories(Native(Path("folder")));
    SetKnownTimes(file);
    SetKnownTimes(Path("folder"));
    const struct {
        std::string path;
        int size;
    } cases[] = {{file, 1234}, {Path("folder"), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Fs(9, Str(c.path)), Text("{\"response\": {\"size\": " + std::to_string(c.size) +
                                           ", \"date\": \"20210304\", \"time\": \"05060700\"}}"));
    }
    EXPECT_EQ(Fs(9, Str(Path("none"))), kFalseText);
}

TEST_P(WindowsFileSystem, ListingsAreInUtcAndTheirTableHasNoLimit) {
    Put("list/a.txt", std::string(10, 'a'));
    Put("list/.hidden.txt", "h");
    Put("list/b.bin", "b");
    SetKnownTimes(Path("list/a.txt"));
    // Far more listings than the Linux table's 20 at once.
    constexpr int kOpen = 30;
    for (int id = 1; id <= kOpen; ++id) {
        ASSERT_EQ(Fs(30, Str(Path("list")) + Str("*.txt")),
                  Text("{\"response\": {\"fileId\": " + std::to_string(id) + "}}"));
    }
    std::vector<std::string> names;
    for (;;) {
        const std::string answer = Fs(32, U16(kOpen) + U16(260));
        if (answer == kFalseText) {
            break;
        }
        const util::JsonValue entry = Parsed(answer)["response"];
        names.push_back(std::string(entry["fileName"].AsString().utf8_str()));
        if (names.back() == "a.txt") {
            // A Linux disk under wine may keep no creation time of its own.
            for (const char* member : {"lastAccTime", "lastModTime"}) {
                EXPECT_EQ(entry[member].AsString(), "2021-03-04 05:06:07.089") << member;
            }
            EXPECT_EQ(entry["createTime"].AsString().length(), 23u);
            EXPECT_EQ(entry["fileSizeLow"].AsInt(), 10);
            EXPECT_EQ(entry["fileSizeHigh"].AsInt(), 0);
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.txt", "a.txt"}));
    // A freed slot is taken again first; ids past the table answer false.
    EXPECT_EQ(Fs(31, U16(3)), kTrueText);
    EXPECT_EQ(Fs(30, Str(Path("list")) + Str("")), Text("{\"response\": {\"fileId\": 3}}"));
    EXPECT_EQ(Fs(31, U16(kOpen + 1)), kFalseText);
    EXPECT_EQ(Fs(30, Str(Path("missing")) + Str("*")), kFalseText);
}

TEST_P(WindowsFileSystem, InstructionFilesAreToldByTheEndOfTheName) {
    // Incomplete instructions (no size, no destination): a web copy that
    // fails at once, without reaching any server.
    const std::string instructions = "http://127.0.0.1:9/file\r\n";
    const struct {
        const char* name;
        bool instruction;
    } cases[] = {
        {"job.webcopy.info", true},  {"JOB.WebCopy.INFO", true},  {"job.WEBPOST.info", true},
        {"x-webcopy.info-y", false}, {"webcopy.info.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> answers = Download(Path(c.name), instructions, 10);
        EXPECT_EQ(answers.back(), c.instruction ? kFalseText : kTrueText);
        // An instruction file is removed whatever its outcome.
        EXPECT_EQ(fs::exists(Native(Path(c.name))), !c.instruction);
        EXPECT_FALSE(fs::exists(Native(Path(c.name) + ".part")));
    }
}

TEST_P(WindowsFileSystem, DownloadsReplaceAnExistingTargetOnlyWhenComplete) {
    const std::string target = Put("target.bin", "vecchio");
    std::string bytes;
    for (int round = 0; round < 300; ++round) {
        for (int value = 0; value < 256; ++value) {
            bytes += static_cast<char>(value);
        }
    }
    // Given up half-way: the target is as it was, the part file stays.
    ASSERT_EQ(StartDownload(target, static_cast<unsigned int>(bytes.size()), 2), kTrueText);
    ASSERT_EQ(Block(bytes.substr(0, 40000)), kTrueText);
    EXPECT_EQ(ReadWholeFile(target), "vecchio");
    EXPECT_EQ(Fs(10, U16(0xFFFF)), kTrueText);
    EXPECT_EQ(ReadWholeFile(target), "vecchio");
    EXPECT_EQ(ReadWholeFile(target + ".part"), bytes.substr(0, 40000));
    // Complete: renamed over the target, which held the old bytes.
    const std::vector<std::string> answers = Download(target, bytes, 65535);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), kTrueText),
              static_cast<long>(answers.size()));
    EXPECT_EQ(ReadWholeFile(target), bytes);
    EXPECT_FALSE(fs::exists(Native(target + ".part")));
    EXPECT_EQ(Upload(target, 65535), bytes);
}

TEST_P(WindowsFileSystem, GetUrlAnswersTheBodyAsALargeBuffer) {
    // The transfer's progress frames come before the answer.
    const auto getUrl = [&](const std::string& url, int* progressFrames) {
        const int id = nextId_++;
        Send(id, kFs, U16(14) + Str(url));
        for (;;) {
            testing_support::Frame frame;
            if (!client.ReadFrame(frame)) {
                return std::string("<no answer>");
            }
            const std::string& p = frame.payload;
            if (p.size() >= 6 && p.compare(2, 2, "\xFF\xFF") == 0) {
                ++*progressFrames;
                continue;
            }
            const size_t head = GetParam() == 1 ? 8 : 6;
            return p.size() >= head ? p.substr(head) : std::string("<short answer>");
        }
    };
    const std::string body = PatternBytes(70000);
    OneShotServer server(body);
    int progressFrames = 0;
    EXPECT_EQ(getUrl(server.Url(), &progressFrames),
              std::string("\1") + U32(static_cast<unsigned int>(body.size())) + body);
    EXPECT_GT(progressFrames, 0);
    EXPECT_EQ(getUrl("http://127.0.0.1:9/none", &progressFrames), std::string(1, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Protocols, WindowsFileSystem, ::testing::Values(0, 1));

}  // namespace
}  // namespace protocol_tests
