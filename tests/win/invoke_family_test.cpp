// The invoke family (120) of the Windows program over real frames: the
// routing, the machine's name and the shell's folders, file lists with
// backslashes, downloads, mail addresses handed to the "open" verb of the
// registered mail program, screen pictures saved as "QuorixPrintScreen….png",
// and PDF documents handed to the registered viewer's "printto" verb (also
// those of the print family).
// winsock2.h brings windows.h, after itself as the socket headers need it.
#include <winsock2.h>
// The shell's folders, after the sockets' header.
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "json/json.h"
#include "protocol/family_session.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "util/base64.h"
#include "win/one_shot_server.h"
#include "win/shell_handler.h"

namespace protocol_tests {
namespace {

constexpr int kPrint = 1;
constexpr int kInfo = 111;
constexpr int kInvoke = 120;
const std::string kTrue = Text("{\"response\": true}");
const std::string kFalse = Text("{\"response\": false}");

using win_tests::ShellHandler;

std::string Invoke(const std::string& json) {
    return U16(1) + LargeStr(json);
}

std::string B64(const std::string& bytes) {
    return util::base64::Encode(bytes.data(), bytes.size());
}

std::string Unb64(const wxString& text) {
    const std::string ascii(text.utf8_str());
    return util::base64::Decode(ascii.data(), ascii.size());
}

std::string Success() {
    return Text("{\"result\": true, \"value\": -1}");
}

std::string Failure(const std::string& message) {
    return Text("{\"result\": false, \"error\": {\"value\": -1, \"msg\": \"" + message + "\"}}");
}

util::JsonValue Parse(const std::string& answer) {
    util::JsonValue value;
    util::JsonReader::Parse(wxString::FromUTF8(answer.c_str()), value, false);
    return value;
}

std::string Utf8(const std::wstring& text) {
    return std::string(wxString(text).utf8_str());
}

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))
               ? Utf8(path)
               : std::string();
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::u8path(path));
}

using WindowsInvokeFamily = FamilySession;

TEST_P(WindowsInvokeFamily, ActionsAreRoutedAndTheHostNameIsTheMachines) {
    wchar_t name[256] = {};
    DWORD size = 256;
    ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, name, &size));
    const std::string host = Text("{\"result\": true, \"value\":\"" + Utf8(name) + "\"}");
    EXPECT_EQ(Ask(1, kInvoke, Invoke("{\"action\": \"getHostName\"}")), host);
    EXPECT_EQ(Ask(2, kInvoke, Invoke("{\"action\": \"GETHOSTNAME\"}")), host);
    EXPECT_EQ(Ask(3, kInvoke, Invoke("{\"nothing\": 1}")),
              Text("{\"result\": false, \"value\":\"Parametri non corretti\"}"));
    EXPECT_EQ(Ask(4, kInvoke, Invoke("{\"action\": \"nessuna\"}")), kFalse);
}

TEST_P(WindowsInvokeFamily, SpecialFoldersAreTheShellsFolders) {
    SetEnvironmentVariableW(L"QUORIX_WORKDIR", L"C:\\lavoro \u00e8");
    ASSERT_EQ(Ask(1, kInfo, U16(0) + Str("utf8")), kTrue);
    const util::JsonValue answer =
        Parse(Ask(2, kInvoke, Invoke("{\"action\":\"getSpecialFolders\"}")));
    SetEnvironmentVariableW(L"QUORIX_WORKDIR", nullptr);
    ASSERT_TRUE(answer["result"].AsBool());
    const util::JsonValue& value = answer["value"];
    const std::string documents = ShellFolder(CSIDL_PERSONAL);
    ASSERT_FALSE(documents.empty());
    EXPECT_EQ(Unb64(value["documents"].AsString()), documents);
    EXPECT_EQ(Unb64(value["home"].AsString()), ShellFolder(CSIDL_PROFILE));
    // The documents folder stands in for a desktop folder that is not there.
    const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    EXPECT_EQ(Unb64(value["desktop"].AsString()), Exists(desktop) ? desktop : documents);
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    std::string expectedTemp = Utf8(temp);
    const std::string gotTemp = Unb64(value["temp"].AsString());
    EXPECT_EQ(gotTemp, expectedTemp.substr(0, gotTemp.size()));
    EXPECT_FALSE(gotTemp.empty());
    EXPECT_EQ(Unb64(value["workdir"].AsString()), "C:\\lavoro \xC3\xA8");
}

TEST_P(WindowsInvokeFamily, GetFilesListsHiddenFilesAndSubfoldersOnlyWithFlagOne) {
    testing_support::TempDir root;
    const std::string folder = Backslashed(root.File("carte"));
    std::filesystem::create_directories(folder + "\\sotto");
    std::filesystem::create_directories(root.File("vuota"));
    for (const char* name : {"\\a.txt", "\\nascosto.txt", "\\b.pdf", "\\sotto\\c.txt"}) {
        std::ofstream(folder + name, std::ios::binary) << "x";
    }
    ASSERT_TRUE(SetFileAttributesA((folder + "\\nascosto.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    auto list = [&](int id, const std::string& members) {
        const util::JsonValue answer =
            Parse(Ask(id, kInvoke, Invoke("{\"action\":\"getFiles\"" + members + "}")));
        EXPECT_TRUE(answer["result"].AsBool()) << members;
        std::set<std::string> files;
        for (const util::JsonValue& file : answer["files"].Items()) {
            files.insert(Backslashed(Unb64(file.AsString())));
        }
        return files;
    };
    const std::string path = ", \"path\":\"" + B64(folder) + "\"";
    const std::string txt = ", \"pattern\":\"" + B64("*.txt") + "\"";
    using Set = std::set<std::string>;
    EXPECT_EQ(list(1, path + txt), (Set{folder + "\\a.txt", folder + "\\nascosto.txt"}));
    EXPECT_EQ(list(2, path + txt + ", \"flags\": 1"),
              (Set{folder + "\\a.txt", folder + "\\nascosto.txt", folder + "\\sotto\\c.txt"}));
    EXPECT_EQ(list(3, path).size(), 3u);
    EXPECT_TRUE(list(4, ", \"path\":\"" + B64(root.File("vuota")) + "\"").empty());
    EXPECT_EQ(Ask(5, kInvoke, Invoke("{\"action\":\"getFiles\"}")),
              Failure("Il path non \xC3\xA8 stato specificato"));
}

TEST_P(WindowsInvokeFamily, SaveUrlReplacesTheFileOnlyWithACompleteDownload) {
    testing_support::TempDir folder;
    const std::string target = folder.Write("documento.bin", "contenuto di prima");
    auto save = [&](int id, const std::string& url, const std::string& file) {
        return Ask(id, kInvoke,
                   Invoke("{\"action\":\"saveUrl\", \"url\":\"" + B64(url) + "\", \"fileName\":\"" +
                          B64(file) + "\"}"));
    };
    EXPECT_EQ(save(1, "", ""), Failure("L'URL non \xC3\xA8 stato specificato"));
    EXPECT_EQ(save(2, "http://127.0.0.1:9/x", ""),
              Failure("Il path del file non \xC3\xA8 stato specificato"));
    EXPECT_EQ(save(3, "http://127.0.0.1:9/nessuno", target),
              Failure("Durante il download del file si \xC3\xA8 verifcato un errore"));
    EXPECT_EQ(testing_support::ReadWholeFile(target), "contenuto di prima");

    const std::string body(100000, '\xA7');
    OneShotServer server(body);
    EXPECT_EQ(save(4, server.Url(), target), Success());
    EXPECT_EQ(testing_support::ReadWholeFile(target), body);
}

TEST_P(WindowsInvokeFamily, MailToHandsAnEncodedAddressToTheMailProgram) {
    EXPECT_EQ(Ask(1, kInvoke, Invoke("{\"action\":\"mailTo\", \"subject\":\"x\"}")),
              Failure("Il destinatario non \xC3\xA8 stato specificato"));
    ShellHandler mail("mailto", "open", "\"%1\"");
    // A subject cannot add recipients or parameters: its "&", "=" and "@"
    // stay data.
    EXPECT_EQ(Ask(2, kInvoke,
                  Invoke("{\"action\":\"MAILTO\", \"to\":\"a@b.it\", \"subject\":\"Fattura & "
                         "bcc=spia@z.it\", \"body\":\"riga 1\\nriga 2\"}")),
              Success());
    EXPECT_EQ(mail.TakeArguments(),
              "mailto:a@b.it?subject=Fattura%20%26%20bcc%3Dspia%40z.it"
              "&body=riga%201%0D%0Ariga%202\n");
}

TEST_P(WindowsInvokeFamily, PrintScreenSavesAPngInTheTemporaryFolderForThePrintCall) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, '\x5C');
    const std::string request = "{\"action\":\"printScreen\", \"img\":\"" + B64(png) + "\"}";
    desk->SetPrintAnswer(1, "");
    EXPECT_EQ(Ask(1, kInvoke, Invoke(request)), Text("{\"result\": true}"));
    desk->SetPrintAnswer(0, "Operazione annullata dall'utente.");
    EXPECT_EQ(Ask(2, kInvoke, Invoke(request)),
              Text("{\"result\": false, \"message\":\"Operazione annullata dall'utente.\"}"));
    const auto printed = desk->PrintedImages();
    ASSERT_EQ(printed.size(), 2u);
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::filesystem::path tempFolder = std::filesystem::path(temp).parent_path();
    for (const auto& image : printed) {
        EXPECT_EQ(image.bytes, png);
        const std::filesystem::path path = std::filesystem::u8path(image.path);
        EXPECT_EQ(path.filename().string().rfind("QuorixPrintScreen", 0), 0u) << image.path;
        EXPECT_EQ(path.extension(), ".png") << image.path;
        // The standard library cannot tell two Windows paths for equivalent
        // (no inode numbers): the names are compared, as the system does.
        EXPECT_EQ(_wcsicmp(path.parent_path().c_str(), tempFolder.c_str()), 0) << image.path;
        EXPECT_FALSE(Exists(image.path));
    }
    EXPECT_NE(printed[0].path, printed[1].path);
    EXPECT_EQ(Ask(3, kInvoke, Invoke("{\"action\":\"printScreen\", \"img\":\"\"}")), kFalse);
    EXPECT_EQ(desk->PrintedImages().size(), 2u);
}

TEST_P(WindowsInvokeFamily, PrintRemotePdfHandsTheDownloadToTheViewerAndRemovesIt) {
    ShellHandler viewer(".pdf", "printto", "\"%1\" %*");
    auto print = [&](int id, const std::string& url, const std::string& printer) {
        return Ask(id, kInvoke,
                   Invoke("{\"action\":\"printRemotePDF\", \"url\":\"" + B64(url) +
                          "\", \"printerName\":\"" + B64(printer) + "\"}"));
    };
    EXPECT_EQ(print(1, "", "Ufficio"), Failure("L'URL non \xC3\xA8 stato specificato"));
    EXPECT_EQ(print(2, "http://127.0.0.1:9/x", ""),
              Failure("La stampante non \xC3\xA8 stata specificata"));
    EXPECT_EQ(print(3, "http://127.0.0.1:9/nessuno", "Ufficio"),
              Failure("Durante il download del file si \xC3\xA8 verifcato un errore"));
    EXPECT_FALSE(viewer.Ran());

    const std::string pdf = "%PDF-1.4\n" + std::string(50000, '\xE2');
    for (const int status : {0, 4}) {
        viewer.SetStatus(status);
        OneShotServer server(pdf);
        EXPECT_EQ(print(10 + status, server.Url(), "Ufficio 3"), Success());
        const std::string arguments = viewer.TakeArguments();
        const size_t line = arguments.find('\n');
        ASSERT_NE(line, std::string::npos) << arguments;
        const std::string file = arguments.substr(0, line);
        EXPECT_EQ(arguments.substr(line + 1), "Ufficio 3\n");
        const std::filesystem::path path = std::filesystem::u8path(file);
        EXPECT_EQ(path.filename().string().rfind("wtc", 0), 0u) << file;
        EXPECT_EQ(path.extension(), ".pdf") << file;
        EXPECT_EQ(viewer.TakeCopy(), pdf);
        // Printed or not, the download goes.
        EXPECT_TRUE(testing_support::Eventually([&] { return !Exists(file); })) << file;
    }
}

// The print family's PDF documents: a copy named ".pdf" (removed after) or
// the page's own file, and the viewer's status as the answer.
TEST_P(WindowsInvokeFamily, ThePrintFamilysPdfCommandsGoToTheViewer) {
    ShellHandler viewer(".pdf", "printto", "\"%1\" %*");
    const std::string pdf = "%PDF-1.4\n\xE2\xE3\xCF\xD3\n" + std::string(1000, '\0') + "%%EOF\n";
    const std::string options =
        U32(9) + U32(1) + U32(0) + U32(1) + U32(0) + Str("") + U32(0) + Str("");
    EXPECT_EQ(Ask(1, kPrint, U16(26) + Str("Ufficio") + LargeStr(pdf) + options), kTrue);
    const std::string arguments = viewer.TakeArguments();
    const std::string file = arguments.substr(0, arguments.find('\n'));
    EXPECT_EQ(std::filesystem::u8path(file).extension(), ".pdf") << arguments;
    EXPECT_EQ(viewer.TakeCopy(), pdf);
    EXPECT_FALSE(Exists(file));

    testing_support::TempDir dir;
    const std::string local = dir.Write("locale.pdf", pdf);
    EXPECT_EQ(Ask(2, kPrint, U16(34) + Str("Ufficio") + Str(local) + options), kTrue);
    EXPECT_NE(viewer.TakeArguments().find("locale.pdf\nUfficio\n"), std::string::npos);
    EXPECT_TRUE(Exists(local));

    viewer.SetStatus(2);
    EXPECT_EQ(Ask(3, kPrint, U16(26) + Str("Ufficio") + LargeStr(pdf) + options), kFalse);
    EXPECT_FALSE(viewer.TakeArguments().empty());
    EXPECT_EQ(Ask(4, kPrint, U16(34) + Str("Ufficio") + Str(local) + options), kFalse);
    EXPECT_FALSE(viewer.TakeArguments().empty());
    viewer.SetStatus(0);
    EXPECT_EQ(Ask(5, kPrint, U16(34) + Str("Ufficio") + Str(dir.File("mancante.pdf")) + options),
              kFalse);
    EXPECT_FALSE(viewer.Ran());
}

INSTANTIATE_TEST_SUITE_P(Protocols, WindowsInvokeFamily, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
