// The invoke family through real frames: action selection, the request's
// tolerant reading, every action's answers and failure texts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "client/transfer_server.h"
#include "json/json.h"
#include "protocol/family_session.h"
#include "protocol/mail_address.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "util/base64.h"

namespace protocol_tests {
namespace {

constexpr int kInvoke = 120;
constexpr int kInfo = 111;

std::string Invoke(const std::string& json) {
    return U16(1) + LargeStr(json);
}

std::string B64(const std::string& bytes) {
    return util::base64::Encode(bytes.data(), bytes.size());
}

std::string Unb64(const std::string& text) {
    return util::base64::Decode(text.data(), text.size());
}

std::string Success(const std::string& extra = "") {
    return Text("{\"result\": true, \"value\": -1" + extra + "}");
}

// Texts with accents are written as UTF-8 in this file.
std::string Failure(const std::string& message) {
    return Text("{\"result\": false, \"error\": {\"value\": -1, \"msg\": \"" + message + "\"}}");
}

util::JsonValue Parse(const std::string& answer) {
    util::JsonValue value;
    util::JsonReader::Parse(wxString::FromUTF8(answer.c_str()), value, false);
    return value;
}

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// Sets an environment variable for one test, restoring it afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

using InvokeFamily = FamilySession;

TEST_P(InvokeFamily, ActionsAreSelectedWithoutRegardToCaseFromATolerantlyReadRequest) {
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string hostAnswer =
        Text(std::string("{\"result\": true, \"value\":\"") + host + "\"}");
    const std::string noAction = Text("{\"result\": false, \"value\":\"Parametri non corretti\"}");
    const std::string falseAnswer = Text("{\"response\": false}");
    struct Case {
        std::string request;
        std::string answer;
    };
    const Case cases[] = {
        {"{\"action\": \"getHostName\"}", hostAnswer},
        {"{\"action\": \"GETHOSTNAME\"}", hostAnswer},
        // Comments, an unclosed object and a name in adjacent pieces.
        {"// page\n{\"act\" \"ion\": \"gethostname\" /* x */", hostAnswer},
        {"{\"action\": \"getHostName\", \"extra\": TRUE, \"n\": Null}", hostAnswer},
        {"{\"action\": \"nothing\"}", falseAnswer},
        {"{\"Action\": \"getHostName\"}", noAction},  // member names keep their case
        {"{}", noAction},
        {"[\"action\"]", noAction},
        {"not json at all", noAction},
        {"", noAction},
    };
    int id = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(id++, kInvoke, Invoke(c.request)), c.answer) << c.request;
    }
    // A request that cannot be read; then frames without an answer.
    EXPECT_EQ(Ask(id++, kInvoke, U16(1) + U32(50) + "{}"), falseAnswer);
    ExpectNoAnswer(kInvoke, U16(2) + LargeStr("{\"action\": \"getHostName\"}"));
    ExpectNoAnswer(kInvoke, Bytes({0}));
}

TEST_P(InvokeFamily, SpecialFoldersAnswerEachFolderInTheSessionEncoding) {
    testing_support::TempDir home;
    const std::string workdir = home.File("lavoro \xC3\xA8");
    ScopedEnv homeEnv("HOME", home.Path());
    ScopedEnv workdirEnv("QUORIX_WORKDIR", workdir);
    auto folders = [&](int id) {
        const util::JsonValue answer =
            Parse(Ask(id, kInvoke, Invoke("{\"action\":\"getSpecialFolders\"}")));
        EXPECT_TRUE(answer["result"].AsBool());
        return answer["value"];
    };
    // No Desktop folder yet: the documents folder stands in.
    util::JsonValue value = folders(1);
    const std::string documents = Unb64(Utf8(value["documents"].AsString()));
    EXPECT_FALSE(documents.empty());
    EXPECT_EQ(Unb64(Utf8(value["home"].AsString())), home.Path());
    EXPECT_EQ(Unb64(Utf8(value["desktop"].AsString())), documents);
    EXPECT_FALSE(Unb64(Utf8(value["temp"].AsString())).empty());
    // Code page 0 sends ISO-8859-1 bytes.
    EXPECT_EQ(Unb64(Utf8(value["workdir"].AsString())), home.File("lavoro \xE8"));

    std::filesystem::create_directory(home.File("Desktop"));
    ASSERT_EQ(Ask(2, kInfo, U16(0) + Str("utf8")), Text("{\"response\": true}"));
    value = folders(3);
    EXPECT_EQ(Unb64(Utf8(value["desktop"].AsString())), home.File("Desktop"));
    EXPECT_EQ(Unb64(Utf8(value["workdir"].AsString())), workdir);
}

TEST_P(InvokeFamily, GetFilesListsHiddenFilesAndSubfoldersOnlyWithFlagOne) {
    testing_support::TempDir root;
    const std::string folder = root.File("cart\xC3\xA8");  // "cartè"
    std::filesystem::create_directories(folder + "/sotto");
    std::filesystem::create_directories(root.File("vuota"));
    for (const char* name : {"/a.txt", "/.nascosto.txt", "/b.pdf", "/sotto/c.txt"}) {
        std::ofstream(folder + name) << "x";
    }
    ASSERT_EQ(Ask(1, kInfo, U16(0) + Str("utf8")), Text("{\"response\": true}"));
    auto list = [&](int id, const std::string& members) {
        const util::JsonValue answer =
            Parse(Ask(id, kInvoke, Invoke("{\"action\":\"getFiles\"" + members + "}")));
        EXPECT_TRUE(answer["result"].AsBool()) << members;
        std::set<std::string> files;
        for (const util::JsonValue& file : answer["files"].Items()) {
            files.insert(Unb64(Utf8(file.AsString())));
        }
        EXPECT_EQ(answer["files"].Size(), files.size());
        return files;
    };
    const std::string path = ", \"path\":\"" + B64(folder) + "\"";
    const std::string txt = ", \"pattern\":\"" + B64("*.txt") + "\"";
    using Set = std::set<std::string>;
    EXPECT_EQ(list(2, path + txt), (Set{folder + "/a.txt", folder + "/.nascosto.txt"}));
    EXPECT_EQ(list(3, path + txt + ", \"flags\": 0"), list(4, path + txt));
    EXPECT_EQ(list(5, path + txt + ", \"flags\": 1"),
              (Set{folder + "/a.txt", folder + "/.nascosto.txt", folder + "/sotto/c.txt"}));
    EXPECT_EQ(list(6, path).size(), 3u);  // empty pattern: every file
    EXPECT_EQ(list(7, ", \"path\":\"" + B64(root.File("vuota")) + "\"").size(), 0u);
    // The path must be given.
    for (const std::string& members : {std::string(), std::string(", \"path\":\"\"")}) {
        EXPECT_EQ(Ask(8, kInvoke, Invoke("{\"action\":\"getFiles\"" + members + "}")),
                  Failure("Il path non \xC3\xA8 stato specificato"));
    }
}

TEST_P(InvokeFamily, SaveUrlReplacesTheFileOnlyWithACompleteDownload) {
    client_tests::TransferServer server;
    ASSERT_TRUE(server.Started());
    testing_support::TempDir folder;
    const std::string target = folder.Write("documento.bin", "contenuto di prima");
    auto save = [&](int id, const std::string& url, const std::string& file) {
        return Ask(id, kInvoke,
                   Invoke("{\"action\":\"saveUrl\", \"url\":\"" + B64(url) + "\", \"fileName\":\"" +
                          B64(file) + "\"}"));
    };
    // Failures in their order: the URL is checked first.
    EXPECT_EQ(save(1, "", ""), Failure("L'URL non \xC3\xA8 stato specificato"));
    EXPECT_EQ(save(2, server.Url("/data?size=10"), ""),
              Failure("Il path del file non \xC3\xA8 stato specificato"));
    const std::string downloadFailed =
        Failure("Durante il download del file si \xC3\xA8 verifcato un errore");
    EXPECT_EQ(save(3, "http://127.0.0.1:1/nessuno", target), downloadFailed);
    // A link at the target's name is not followed or replaced.
    const std::string link = folder.File("link.bin");
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(save(4, server.Url("/data?size=10"), link), downloadFailed);
    EXPECT_EQ(testing_support::ReadWholeFile(target), "contenuto di prima");
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    EXPECT_EQ(save(5, server.Url("/data?size=300000"), target), Success());
    const std::string body = testing_support::ReadWholeFile(target);
    ASSERT_EQ(body.size(), 300000u);
    for (size_t i = 0; i < body.size(); i += 4999) {
        ASSERT_EQ(static_cast<unsigned char>(body[i]), i % 251) << i;
    }
    // Nothing else is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u);
}

TEST_P(InvokeFamily, PrintRemotePdfAnswersBeforeThePrintAndTheDownloadedFileIsAlwaysRemoved) {
    client_tests::TransferServer server;
    ASSERT_TRUE(server.Started());
    testing_support::TempDir temp, bin;
    ScopedEnv tmpdir("TMPDIR", temp.Path());
    // A stand-in lpr records its arguments and a copy of the file, then waits
    // to be released and fails, as a print system that refuses the job.
    const std::string record = bin.File("args"), release = bin.File("release");
    const std::string lpr = bin.Write(
        "lpr", "#!/bin/sh\nfor a; do last=\"$a\"; done\ncp \"$last\" '" + bin.File("copy") +
                   "'\nprintf '%s\\n' \"$@\" > '" + record + ".tmp'\nmv '" + record + ".tmp' '" +
                   record + "'\nwhile [ ! -e '" + release + "' ]; do sleep 0.05; done\nexit 1\n");
    ::chmod(lpr.c_str(), 0755);
    ScopedEnv path("PATH", bin.Path() + ":" + std::getenv("PATH"));
    auto print = [&](int id, const std::string& url, const std::string& printer) {
        return Ask(id, kInvoke,
                   Invoke("{\"action\":\"printRemotePDF\", \"url\":\"" + B64(url) +
                          "\", \"printerName\":\"" + B64(printer) + "\", \"range\":\"" +
                          B64("1-2") + "\", \"copies\": 2}"));
    };
    EXPECT_EQ(print(1, "", "coda"), Failure("L'URL non \xC3\xA8 stato specificato"));
    EXPECT_EQ(print(2, server.Url("/data?size=10"), ""),
              Failure("La stampante non \xC3\xA8 stata specificata"));
    EXPECT_EQ(print(3, "http://127.0.0.1:1/nessuno", "coda"),
              Failure("Durante il download del file si \xC3\xA8 verifcato un errore"));
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));

    // The answer comes while the print is still running.
    EXPECT_EQ(print(4, server.Url("/data?size=70000"), "coda; rm -rf /"), Success());
    ASSERT_TRUE(testing_support::Eventually([&] { return std::filesystem::exists(record); }));
    EXPECT_FALSE(std::filesystem::exists(release));
    const std::string args = testing_support::ReadWholeFile(record);
    EXPECT_NE(args.find("-P\ncoda; rm -rf /\n"), std::string::npos) << args;
    EXPECT_NE(args.find("\n" + temp.Path() + "/wtc"), std::string::npos) << args;
    const std::string copy = testing_support::ReadWholeFile(bin.File("copy"));
    ASSERT_EQ(copy.size(), 70000u);
    EXPECT_EQ(static_cast<unsigned char>(copy[69999]), 69999 % 251);
    // The print fails; the downloaded file goes all the same.
    std::ofstream(release) << "";
    EXPECT_TRUE(
        testing_support::Eventually([&] { return std::filesystem::is_empty(temp.Path()); }));
}

TEST(MailToAddress, EveryValueIsPercentEncodedAndLineBreaksBecomeCrLf) {
    struct Case {
        protocol::MailFields mail;
        std::string address;
    };
    const Case cases[] = {
        {{"a@b.it", "", "", "", ""}, "mailto:a@b.it"},
        {{"a@b.it,c@d.it", "e@f.it", "g@h.it", wxString::FromUTF8("Ciao \xC3\xA0 tutti"),
          "riga 1\r\nriga 2\nriga 3\rfine"},
         "mailto:a@b.it,c@d.it?cc=e@f.it&bcc=g@h.it&subject=Ciao%20%C3%A0%20tutti"
         "&body=riga%201%0D%0Ariga%202%0D%0Ariga%203%0D%0Afine"},
        // Characters that would start other parameters or headers stay data.
        {{"x@y.it?bcc=spia@z.it", "", "", "a&body=b", "50% #1 + \"q\""},
         "mailto:x@y.it%3Fbcc%3Dspia@z.it?subject=a%26body%3Db&body=50%25%20%231%20%2B%20%22q%22"},
        {{"x@y.it", "", "", "", "senza oggetto"}, "mailto:x@y.it?body=senza%20oggetto"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protocol::MailToAddress(c.mail), c.address);
    }
}

TEST_P(InvokeFamily, MailToOpensTheDesktopMailHandlerWithTheAddress) {
    EXPECT_EQ(Ask(1, kInvoke, Invoke("{\"action\":\"mailTo\", \"subject\":\"x\"}")),
              Failure("Il destinatario non \xC3\xA8 stato specificato"));
    // A stand-in for the desktop's opener records what it was given.
    testing_support::TempDir bin;
    const std::string record = bin.File("record");
    const std::string opener =
        bin.Write("xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record +
                                  ".tmp'\n"
                                  "mv '" +
                                  record + ".tmp' '" + record + "'\n");
    ::chmod(opener.c_str(), 0755);
    ScopedEnv path("PATH", bin.Path() + ":" + std::getenv("PATH"));
    EXPECT_EQ(
        Ask(2, kInvoke,
            Invoke("{\"action\":\"MAILTO\", \"to\":\"a@b.it\", \"subject\":\"Fattura $(id)\"}")),
        Success());
    ASSERT_TRUE(testing_support::Eventually([&] { return std::filesystem::exists(record); }));
    EXPECT_EQ(testing_support::ReadWholeFile(record),
              "1|mailto:a@b.it?subject=Fattura%20%24%28id%29");
}

TEST_P(InvokeFamily, PrintScreenHandsThePictureToThePrintDialogAndAlwaysRemovesIt) {
    testing_support::TempDir workdir;
    ScopedEnv env("QUORIX_WORKDIR", workdir.Path());
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, '\xA7');
    // Line breaks and other characters inside the base64 text are skipped.
    std::string text = B64(png);
    text.insert(76, "\\r\\n");
    text.insert(10, "\xC3\xA8");
    const std::string request = "{\"action\":\"printScreen\", \"img\":\"" + text + "\"}";
    ASSERT_EQ(Ask(9, kInfo, U16(0) + Str("utf8")), Text("{\"response\": true}"));

    EXPECT_EQ(Ask(1, kInvoke, Invoke(request)),
              Text("{\"result\": false, \"message\":\"Operazione annullata dall'utente\"}"));
    desk->SetPrintAnswer(1, "");
    EXPECT_EQ(Ask(2, kInvoke, Invoke(request)), Text("{\"result\": true}"));
    desk->SetPrintAnswer(0, "Errore '2' durante la stampa");
    EXPECT_EQ(Ask(3, kInvoke, Invoke(request)),
              Text("{\"result\": false, \"message\":\"Errore '2' durante la stampa\"}"));

    const auto printed = desk->PrintedImages();
    ASSERT_EQ(printed.size(), 3u);
    for (const auto& image : printed) {
        EXPECT_EQ(image.bytes, png);
        EXPECT_EQ(image.mode, 0600u);
    }
    EXPECT_TRUE(std::filesystem::is_empty(workdir.Path()));
    // No picture: nothing reaches the desk.
    EXPECT_EQ(Ask(4, kInvoke, Invoke("{\"action\":\"printScreen\", \"img\":\"\"}")),
              Text("{\"response\": false}"));
    EXPECT_EQ(Ask(5, kInvoke, Invoke("{\"action\":\"printScreen\"}")),
              Text("{\"response\": false}"));
    EXPECT_EQ(desk->PrintedImages().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Protocols, InvokeFamily, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
