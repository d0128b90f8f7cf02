// The agent's own transfers with the page's web server (a local stand-in):
// GET URL, and the web copy and web post that instruction files ask for,
// with their header lines, their JSON answers, progress frames and the
// instruction file gone afterwards in every case.
#include <filesystem>

#include "protocol/fs_fixture.h"
#include "protocol/web_server.h"
#include "support/files.h"

namespace protocol_tests {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;

constexpr char kSession[] = "SESS42";
constexpr char kToken[] = "tok-9f";

class WebTransfer : public FsSession {
  protected:
    void SetUp() override {
        FsSession::SetUp();
        ASSERT_TRUE(server.Started());
        home.InstallClientProgram();
        home.env.Set("SARNELO_RUVENA", "ON");
    }

    // Sends one command and returns its answer block; progress frames that
    // come before it are collected.
    std::string AskCollecting(unsigned short command, const std::string& fields) {
        const int id = nextId_++;
        Send(id, kFs, U16(command) + fields);
        for (;;) {
            testing_support::Frame frame;
            if (!client.ReadFrame(frame)) {
                return "<no answer>";
            }
            const std::string& p = frame.payload;
            if (p.size() >= 6 && p.compare(2, 2, "\xFF\xFF") == 0) {
                progress.push_back(p);
                continue;
            }
            const size_t head = GetParam() == 1 ? 8 : 6;
            return p.size() >= head ? p.substr(head) : "<short answer>";
        }
    }
    // Downloads an instruction file named name with these lines through the
    // page's blocks; the last block's answer.
    std::string Instruct(const std::string& name, const std::string& text) {
        const std::string path = Path(name);
        if (StartDownload(path, static_cast<unsigned int>(text.size()), 1) != kTrueText) {
            return "<not started>";
        }
        return AskCollecting(5, U16(static_cast<unsigned int>(text.size())) + text);
    }
    // Kinds of the progress frames seen (1 start, 2 step, 3 end).
    std::vector<int> ProgressKinds() const {
        std::vector<int> kinds;
        for (const std::string& frame : progress) {
            kinds.push_back(static_cast<unsigned char>(frame[5]));
        }
        return kinds;
    }
    bool NoticeFor(const std::string& path) {
        const auto args = home.WaitForArgs("tarvo");
        fs::remove(home.Output("tarvo"));
        return args == std::vector<std::string>{"-cmd", "endcopy," + path};
    }
    bool TempFolderClean() const {
        for (const auto& entry : fs::directory_iterator(home.root.File("tmp"))) {
            if (entry.path().filename().string().rfind("WBC", 0) == 0) {
                return false;
            }
        }
        return true;
    }

    WebServer server{kSession, kToken};
    std::vector<std::string> progress;
};

TEST_P(WebTransfer, GetUrl) {
    const std::string body = PatternBytes(3000);  // zero bytes inside
    const unsigned int n = 3001;
    EXPECT_EQ(AskCollecting(14, Str(server.Url("/file?size=3000"))),
              Bytes({1}) + U32(n) + body + Bytes({0}));
    // The size is unknown beforehand: progress is reported.
    EXPECT_EQ(ProgressKinds().front(), 1);
    EXPECT_EQ(ProgressKinds().back(), 3);
    // The body comes whatever the status; only a failed transfer gives 0.
    EXPECT_EQ(AskCollecting(14, Str(server.Url("/nothing"))),
              Bytes({1}) + U32(16) + "pagina mancante" + Bytes({0}));
    EXPECT_EQ(AskCollecting(14, Str(server.Url("/cut?size=100&sent=10"))), Bytes({0}));
    EXPECT_EQ(AskCollecting(14, Str("http://127.0.0.1:1/")), Bytes({0}));
    EXPECT_EQ(AskCollecting(14, ""), Bytes({0}));
}

TEST_P(WebTransfer, WebCopy) {
    struct Case {
        const char* what;
        std::string lines;  // {url} and {dest} replaced
        bool expected;
    };
    const std::string dest = Path("out/nested/copia.bin");
    const Case cases[] = {
        {"complete", "{url}/file?size=70000\r\n70000\r\n{dest}\r\n", true},
        {"doubled backslashes", "{url}/file?size=5\n5\n{wdest}\n", true},
        {"shorter than announced", "{url}/file?size=70000\n70001\n{dest}\n", false},
        {"cut off", "{url}/cut?size=70000&sent=1000\n70000\n{dest}\n", false},
        {"no size", "{url}/file?size=5\n0\n{dest}\n", false},
        {"no destination", "{url}/file?size=5\n5\n", false},
        {"unreachable", "http://127.0.0.1:1/x\n5\n{dest}\n", false},
    };
    std::string expected = "vecchio";
    Put("out/nested/copia.bin", expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lines = c.lines;
        std::string windowsDest = dest;
        for (size_t i = 0; (i = windowsDest.find('/', i)) != std::string::npos; i += 2) {
            windowsDest.replace(i, 1, "\\\\");
        }
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{url}", server.Url("")},
              {"{wdest}", windowsDest},
              {"{dest}", dest}}) {
            for (size_t at; (at = lines.find(key)) != std::string::npos;) {
                lines.replace(at, key.size(), value);
            }
        }
        EXPECT_EQ(Instruct("job.webcopy.info", lines), c.expected ? kTrueText : kFalseText);
        if (c.expected) {
            expected = PatternBytes(std::stoul(lines.substr(lines.find('\n') + 1)));
            EXPECT_TRUE(NoticeFor(dest));
        }
        EXPECT_TRUE(ReadWholeFile(dest) == expected) << "the destination changed";
        EXPECT_FALSE(fs::exists(Path("job.webcopy.info")));
        EXPECT_FALSE(fs::exists(Path("job.webcopy.info.part")));
        EXPECT_TRUE(TempFolderClean());
    }
    EXPECT_FALSE(fs::exists(home.Output("tarvo")));  // no notice for a failure
}

TEST_P(WebTransfer, WebCopyOntoAFullDiskLeavesTheDestination) {
    const std::string dest = Path("small/copia.bin");
    SmallDisk disk(Path("small"), 64 * 1024);
    ASSERT_TRUE(disk.Ready());
    Put("small/copia.bin", "vecchio");
    EXPECT_EQ(Instruct("job.webcopy.info", server.Url("/file?size=200000") + "\n200000\n" + dest),
              kFalseText);
    EXPECT_EQ(ReadWholeFile(dest), "vecchio");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("small")), fs::directory_iterator()), 1)
        << "no half-written copy is left beside it";
    EXPECT_FALSE(fs::exists(Path("job.webcopy.info")));
    EXPECT_TRUE(TempFolderClean());
}

TEST_P(WebTransfer, WebCopyInstructionsInUtf16) {
    const std::string dest = Path("uni\xC3\xA8.bin");
    const std::string text = server.Url("/file?size=9") + "\r\n9\r\n" + dest + "\r\n";
    std::string utf16 = "\xFF\xFE";
    const std::wstring wide = wxString::FromUTF8(text.c_str()).ToStdWstring();
    for (wchar_t c : wide) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>((c >> 8) & 0xFF);
    }
    EXPECT_EQ(Instruct("x-webcopy.info-y", utf16), kTrueText);
    EXPECT_EQ(ReadWholeFile(dest), PatternBytes(9));
    EXPECT_FALSE(fs::exists(Path("x-webcopy.info-y")));
}

TEST_P(WebTransfer, LargeWebCopyReportsProgress) {
    const unsigned int size = 5 * 1024 * 1024;
    const std::string dest = Path("cinque.bin");
    EXPECT_EQ(Instruct("big.webcopy.info", server.Url("/file?size=5242880") + "\n5242880\n" + dest),
              kTrueText);
    EXPECT_EQ(fs::file_size(dest), size);
    EXPECT_EQ(Sha256(ReadWholeFile(dest)), Sha256(PatternBytes(size)));
    const std::vector<int> kinds = ProgressKinds();
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), 1);
    EXPECT_EQ(kinds.back(), 3);
    // Every frame is the worker's, outside the request sequence; the start
    // frame announces the size, the last step reaches it.
    const std::string worker = GetParam() == 1 ? U16(kWorkerId) : progress.front().substr(0, 2);
    for (const std::string& frame : progress) {
        EXPECT_EQ(frame.substr(0, 4), worker + "\xFF\xFF");
    }
    EXPECT_EQ(progress.front().substr(6), U32(size));
    EXPECT_EQ(progress[progress.size() - 2].substr(6), U32(size) + U32(size));
}

TEST_P(WebTransfer, WebPost) {
    const std::string local = Put("da inviare.txt", PatternBytes(12345));
    const std::string digest = Sha256(PatternBytes(12345));
    struct Case {
        const char* what;
        std::string upload, token, session, local, serverPath;
        bool expected;
        std::string logged;  // the server's last line
        bool notice;
    };
    const Case cases[] = {
        {"accepted", "/upload", kToken, kSession, local, "docs/rep 1.txt", true,
         "confirmed|docs/rep 1.txt|12345|" + digest, true},
        {"refused by the confirmation", "/upload", kToken, kSession, local, "refuse.txt", false,
         "confirm refused|refuse.txt", true},
        {"wrong token", "/upload", "other", kSession, local, "a.txt", false,
         "upload refused|" + std::string(kSession) + ":other", false},
        {"two files answered", "/upload-two", kToken, kSession, local, "a.txt", false,
         "uploaded|12345", false},
        {"no local file", "/upload", kToken, kSession, Path("none.txt"), "a.txt", false,
         "uploaded|12345", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string lines = server.Url(c.upload) + "\n" + server.Url("/confirm") + "\n" +
                                  c.token + "\n" + c.session + "\n" + c.local + "\n" +
                                  c.serverPath + "\n";
        EXPECT_EQ(Instruct("p.webpost.info", lines), c.expected ? kTrueText : kFalseText);
        const std::string log = server.Log();
        const size_t last = log.rfind('\n', log.size() - 2);
        EXPECT_EQ(log.substr(last == std::string::npos ? 0 : last + 1), c.logged + "\n");
        if (c.notice) {
            EXPECT_TRUE(NoticeFor(local));
        } else {
            EXPECT_FALSE(fs::exists(home.Output("tarvo")));
        }
        EXPECT_FALSE(fs::exists(Path("p.webpost.info")));
        EXPECT_TRUE(fs::exists(local));
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, WebTransfer, ::testing::Values(0, 1));

}  // namespace
}  // namespace protocol_tests
