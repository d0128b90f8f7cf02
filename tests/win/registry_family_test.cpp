// The registry family (3) of the Windows program through real frames: keys
// created, opened, enumerated and deleted; every value type written and read
// back (and checked against what the registry itself holds); the key-path
// commands with each root name; the shell's folders; and the frames that
// name no command.
// winsock2.h brings windows.h, after itself as the socket headers need it.
#include <winsock2.h>

#include <map>
#include <vector>

#include "json/json.h"
#include "protocol/family_session.h"
#include "support/log_capture.h"

namespace protocol_tests {
namespace {

constexpr int kRegistry = 3;
constexpr int kInfo = 111;
constexpr unsigned int kCurrentUser = 0x80000001;
constexpr unsigned int kLocalMachine = 0x80000002;

util::JsonValue Parse(const std::string& answer) {
    util::JsonValue value;
    util::JsonReader::Parse(wxString::FromUTF8(answer.c_str()), value, false);
    return value;
}

// The large buffer kind: a 4-byte length and the bytes.
std::string Data(const std::string& bytes) {
    return U32(static_cast<unsigned int>(bytes.size())) + bytes;
}

// The binary answer of a query that succeeded: result 0, the type (when the
// command gives one), the data length and the data with one zero more.
std::string Found(unsigned int type, const std::string& data) {
    return U32(0) + U32(type) + U32(static_cast<unsigned int>(data.size() + 1)) + data +
           std::string(1, '\0');
}

std::wstring Wide(const std::string& utf8) {
    return wxString::FromUTF8(utf8.c_str()).ToStdWstring();
}

// What the registry itself holds for a value: its type and stored bytes.
std::pair<DWORD, std::string> Stored(HKEY root, const std::string& subKey,
                                     const std::string& name) {
    DWORD type = 0;
    DWORD size = 0;
    const std::wstring key = Wide(subKey), value = Wide(name);
    if (RegGetValueW(root, key.c_str(), value.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                     &size) != ERROR_SUCCESS) {
        return {0, "<missing>"};
    }
    std::string bytes(size, '\0');
    RegGetValueW(root, key.c_str(), value.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, bytes.data(),
                 &size);
    bytes.resize(size);
    return {type, bytes};
}

std::string Utf16(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// A key of its own below HKCU\Software\QuorixTest for each test, removed
// with everything below it afterwards.
class WindowsRegistry : public FamilySession {
  protected:
    void SetUp() override {
        FamilySession::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        testKey = "Software\\QuorixTest\\" + std::string(info->name()) + "_" +
                  std::to_string(GetCurrentProcessId());
        for (char& c : testKey) {
            c = c == '/' ? '_' : c;
        }
        // The texts of the wire are UTF-8 in these tests.
        ASSERT_EQ(Ask(1, kInfo, U16(0) + Str("utf8")), Text("{\"response\": true}"));
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, Wide(testKey).c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(testKey).c_str());
        FamilySession::TearDown();
    }

    std::string Reg(int command, const std::string& fields) {
        return Ask(++request_, kRegistry, U16(static_cast<unsigned int>(command)) + fields);
    }
    util::JsonValue RegJson(int command, const std::string& fields) {
        return Parse(Reg(command, fields));
    }
    // A handle of CREATE KEY below the test key (0 on failure).
    unsigned int Create(const std::string& below) {
        const util::JsonValue answer = RegJson(2, U32(kCurrentUser) + Str(testKey + below));
        return static_cast<unsigned int>(answer["key"].AsInt64(0));
    }

    std::string testKey;
    int request_ = 10;
};

TEST_P(WindowsRegistry, KeysAreCreatedOpenedEnumeratedDeletedAndClosed) {
    const unsigned int key = Create("");
    ASSERT_NE(key, 0u);
    // A new key, then the same key opened: the system's two dispositions.
    for (const DWORD disposition : {REG_CREATED_NEW_KEY, REG_OPENED_EXISTING_KEY}) {
        const util::JsonValue answer =
            RegJson(3, U32(key) + Str("figlio") + Str("") + U32(0) + U32(KEY_ALL_ACCESS));
        ASSERT_NE(answer["key"].AsInt64(0), 0) << disposition;
        EXPECT_EQ(answer["disposition"].AsInt64(), static_cast<std::int64_t>(disposition));
        EXPECT_EQ(Reg(1, U32(static_cast<unsigned int>(answer["key"].AsInt64()))),
                  Text("{\"response\": 0}"));
    }
    // The page's name length is only a first guess: 1 still gives the name.
    EXPECT_EQ(Reg(6, U32(key) + U32(0) + U32(1)), Text("{\"response\": {\"name\": \"figlio\"}}"));
    EXPECT_EQ(Reg(6, U32(key) + U32(1) + U32(1)),
              Text("{\"response\": false, \"errCode\": 259}"));  // no more items

    const util::JsonValue opened = RegJson(9, U32(key) + Str("figlio") + U32(0) + U32(KEY_READ));
    ASSERT_NE(opened["key"].AsInt64(0), 0);
    EXPECT_EQ(Reg(1, U32(static_cast<unsigned int>(opened["key"].AsInt64()))),
              Text("{\"response\": 0}"));
    EXPECT_EQ(Reg(4, U32(key) + Str("figlio")), Text("{\"response\": 0}"));
    HKEY gone = nullptr;
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, Wide(testKey + "\\figlio").c_str(), 0, KEY_READ, &gone),
        ERROR_FILE_NOT_FOUND);
    // A missing key: key 0 and "file not found", by both open commands.
    EXPECT_EQ(Reg(8, U32(key) + Str("figlio")), Text("{\"key\": 0, \"errCode\": 2}"));
    EXPECT_EQ(Reg(9, U32(key) + Str("figlio") + U32(0) + U32(KEY_READ)),
              Text("{\"key\": 0, \"errCode\": 2}"));
    EXPECT_EQ(Reg(4, U32(key) + Str("figlio")), Text("{\"response\": 2}"));
    EXPECT_EQ(Reg(1, U32(key)), Text("{\"response\": 0}"));
    // Only keys given out are closed: not twice, and no other handle of the
    // agent by its number.
    EXPECT_EQ(Reg(1, U32(key)), Text("{\"response\": 6}"));
    EXPECT_EQ(Reg(1, U32(4)), Text("{\"response\": 6}"));

    // Fields missing: -1, or key 0 with -1, and nothing done.
    EXPECT_EQ(Reg(1, ""), Text("{\"response\": -1}"));
    EXPECT_EQ(Reg(2, U32(kCurrentUser)), Text("{\"key\": 0, \"errCode\": -1}"));
    EXPECT_EQ(Reg(4, U32(kCurrentUser)), Text("{\"response\": -1}"));
    EXPECT_EQ(Reg(6, U32(kCurrentUser) + U32(0)), Text("{\"response\": false, \"errCode\": -1}"));
}

TEST_P(WindowsRegistry, EveryValueTypeIsStoredAsTheRegistrysOwnAndReadBack) {
    const unsigned int key = Create("");
    ASSERT_NE(key, 0u);
    struct Case {
        const char* name;
        DWORD type;
        std::string sent;      // the page's bytes (UTF-8 text)
        std::string stored;    // what the registry holds afterwards
        std::string answered;  // the data of QUERY VALUE EX, before its extra zero
        const char* listed;    // "value" of ENUM VALUE
    };
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"testo", REG_SZ, "caff\xC3\xA8\0"s, Utf16(L"caff\u00e8\0"s), "caff\xC3\xA8\0"s,
         "caff\xC3\xA8"},
        // Text without its terminator is stored with one.
        {"senza zero", REG_SZ, "abc", Utf16(L"abc\0"s), "abc\0"s, "abc"},
        {"espandibile", REG_EXPAND_SZ, "%TEMP%\\x\0"s, Utf16(L"%TEMP%\\x\0"s), "%TEMP%\\x\0"s,
         "%TEMP%\\x"},
        {"binario", REG_BINARY, "\x00\x01\xFF\x00"s, "\x00\x01\xFF\x00"s, "\x00\x01\xFF\x00"s,
         "0001ff00"},
        {"numero", REG_DWORD, "\x78\x56\x34\x12", "\x78\x56\x34\x12", "\x78\x56\x34\x12",
         "305419896"},
        {"lista", REG_MULTI_SZ, "uno\0d\xC3\xB9\0\0"s, Utf16(L"uno\0d\u00f9\0\0"s),
         "uno\0d\xC3\xB9\0\0"s, "uno\nd\xC3\xB9"},
        {"grande", REG_QWORD, "\x01\x00\x00\x00\x02\x00\x00\x00"s,
         "\x01\x00\x00\x00\x02\x00\x00\x00"s, "\x01\x00\x00\x00\x02\x00\x00\x00"s, "8589934593"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reg(13, U32(key) + Str(c.name) + U32(c.type) + Data(c.sent)),
                  Text("{\"response\": 0}"));
        EXPECT_EQ(Stored(HKEY_CURRENT_USER, testKey, c.name), std::make_pair(c.type, c.stored));
        // A tiny and a huge initial size alike: the size is the system's.
        for (const unsigned int initial : {1u, 0xFFFFFFFFu}) {
            EXPECT_EQ(Reg(11, U32(key) + Str(c.name) + U32(initial)), Found(c.type, c.answered));
        }
    }
    // The 32-bit number exactly as its edge case says: type 4, length 5.
    EXPECT_EQ(Reg(11, U32(key) + Str("numero") + U32(4)),
              U32(0) + U32(4) + U32(5) + std::string("\x78\x56\x34\x12\0", 5));

    std::map<std::string, std::pair<int, std::string>> listed;
    for (unsigned int index = 0;; ++index) {
        const util::JsonValue answer = RegJson(7, U32(key) + U32(index) + U32(2) + U32(2));
        if (!answer["response"].IsObject()) {
            EXPECT_EQ(answer["errCode"].AsInt(), ERROR_NO_MORE_ITEMS);
            break;
        }
        const util::JsonValue& value = answer["response"];
        listed[std::string(value["name"].AsString().utf8_str())] = {
            value["type"].AsInt(), std::string(value["value"].AsString().utf8_str())};
    }
    ASSERT_EQ(listed.size(), cases.size());
    for (const Case& c : cases) {
        EXPECT_EQ(listed[c.name], std::make_pair(static_cast<int>(c.type), std::string(c.listed)))
            << c.name;
    }

    EXPECT_EQ(Reg(5, U32(key) + Str("numero")), Text("{\"response\": 0}"));
    EXPECT_EQ(Reg(5, U32(key) + Str("numero")), Text("{\"response\": 2}"));
    EXPECT_EQ(Reg(11, U32(key) + Str("numero") + U32(4)), U32(2));
    EXPECT_EQ(Reg(13, U32(key) + Str("x") + U32(REG_SZ)), Text("{\"response\": -1}"));
    EXPECT_EQ(Reg(11, U32(key) + Str("numero")), U32(0xFFFFFFFF));
    EXPECT_EQ(Reg(1, U32(key)), Text("{\"response\": 0}"));
}

TEST_P(WindowsRegistry, DefaultValuesAreSetAndReadByKeyAndByPath) {
    EXPECT_EQ(Reg(12, U32(kCurrentUser) + Str(testKey) + U32(REG_SZ) + Data("predefinito")),
              Text("{\"response\": 0}"));
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, testKey, ""),
              std::make_pair(DWORD{REG_SZ}, Utf16(std::wstring(L"predefinito", 12))));
    // QUERY VALUE gives no type; READ VALUE gives the default value's own.
    EXPECT_EQ(Reg(10, U32(kCurrentUser) + Str(testKey) + U32(1)),
              U32(0) + U32(13) + std::string("predefinito\0\0", 13));
    EXPECT_EQ(Reg(15, Str("HKEY_CURRENT_USER\\" + testKey) + Str("")),
              Found(REG_SZ, std::string("predefinito\0", 12)));
    const std::wstring expandable = L"%SystemRoot%";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Wide(testKey).c_str(), nullptr, REG_EXPAND_SZ,
                              expandable.c_str(),
                              static_cast<DWORD>((expandable.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_EQ(Reg(15, Str("HKEY_CURRENT_USER\\" + testKey) + Str("")),
              Found(REG_EXPAND_SZ, std::string("%SystemRoot%\0", 13)));
}

TEST_P(WindowsRegistry, KeyPathsNameTheirRootExactly) {
    const std::wstring value = L"radice";
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        ASSERT_EQ(RegSetKeyValueW(root, Wide(testKey).c_str(), L"v", REG_SZ, value.c_str(),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    const std::string found = Found(REG_SZ, std::string("radice\0", 7));
    const std::string invalid = U32(0xFFFFFFFF);
    const std::string missing = U32(ERROR_FILE_NOT_FOUND);
    struct Case {
        std::string path;
        std::string answer;  // empty: any system result, but not the invalid path's
    };
    const std::vector<Case> cases = {
        {"HKEY_CURRENT_USER\\" + testKey, found},
        {"HKEY_LOCAL_MACHINE\\" + testKey, found},
        {"HKEY_USERS\\" + testKey, missing},
        {"HKEY_CLASSES_ROOT\\" + testKey, missing},
        {"HKEY_CURRENT_CONFIG\\" + testKey, missing},
        {"HKEY_PERFORMANCE_DATA\\" + testKey, ""},
        {"HKEY_PERFORMANCE_TEXT\\" + testKey, ""},
        {"HKEY_PERFORMANCE_NLSTEXT\\" + testKey, ""},
        {"HKEY_DYN_DATA\\" + testKey, ""},
        {"HKEY_CURRENT_USER_LOCAL_SETTINGS\\" + testKey, ""},
        {"hkey_current_user\\" + testKey, invalid},
        {"HKEY_Current_User\\" + testKey, invalid},
        {"HKEY_CURRENT_USERS\\" + testKey, invalid},
        {"HKCU\\" + testKey, invalid},
        {"\\" + testKey, invalid},
        {"", invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing_support::LogCapture log;
        const std::string answer = Reg(15, Str(c.path) + Str("v"));
        if (c.answer.empty()) {
            EXPECT_NE(answer, invalid);
            EXPECT_NE(answer, found);
        } else {
            EXPECT_EQ(answer, c.answer);
        }
        EXPECT_EQ(log.Contains("\xC3\x88 stato passato un percorso non valido per la chiave"),
                  c.answer == invalid);
    }
}

TEST_P(WindowsRegistry, WriteValueCreatesItsKeyAndRefusesABadRoot) {
    const std::string path = "HKEY_CURRENT_USER\\" + testKey + "\\nuova\\chiave";
    EXPECT_EQ(
        Reg(16, Str(path) + Str("numero") + U32(REG_DWORD) + Data(std::string("\x2A\0\0\0", 4))),
        Text("{\"response\": 0}"));
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, testKey + "\\nuova\\chiave", "numero"),
              std::make_pair(DWORD{REG_DWORD}, std::string("\x2A\0\0\0", 4)));
    EXPECT_EQ(Reg(16, Str(path) + Str("testo") + U32(REG_SZ) + Data("s\xC3\xAC")),
              Text("{\"response\": 0}"));
    EXPECT_EQ(Reg(15, Str(path) + Str("testo")), Found(REG_SZ, std::string("s\xC3\xAC\0", 4)));
    EXPECT_EQ(Reg(15, Str(path) + Str("manca")), U32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Reg(16, Str("Hkey_Current_User\\" + testKey) + Str("x") + U32(REG_SZ) + Data("y")),
              Text("{\"response\": -1}"));
    EXPECT_EQ(Reg(16, Str(path) + Str("x") + U32(REG_SZ)), Text("{\"response\": -1}"));
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, testKey + "\\nuova\\chiave", "x").second, "<missing>");
}

TEST_P(WindowsRegistry, SystemFoldersComeFromTheShellFoldersKey) {
    const std::wstring shellFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    const std::wstring folder = L"C:\\cartella \u00e8";
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, shellFolders.c_str(), L"QuorixProva", REG_SZ,
                        folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
    const std::string known = Reg(14, Str("QuorixProva"));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, shellFolders.c_str(), L"QuorixProva");
    EXPECT_EQ(known, Text("{\"response\": {\"path\": \"C:\\\\cartella \xC3\xA8\"}}"));
    EXPECT_EQ(Reg(14, Str("QuorixNessunaCartella")), Text("{\"response\": false}"));
    EXPECT_EQ(Reg(14, ""), Text("{\"response\": false}"));
}

TEST_P(WindowsRegistry, FramesNamingNoCommandGetTheUnknownCommandAnswer) {
    ExpectNoAnswer(kRegistry, "");
    ExpectNoAnswer(kRegistry, Bytes({0}));
    for (const unsigned int command : {0u, 17u, 0xFFFFu}) {
        ExpectNoAnswer(kRegistry, U16(command) + U32(kCurrentUser));
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, WindowsRegistry, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
