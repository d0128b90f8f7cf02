// Writing INI values: where a new entry goes, how a replaced value keeps the
// rest of its line and of the file, and which names and values are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "portability/ini_file.h"
#include "portability/ini_io.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using portability::GetPrivateProfileStringA;
using portability::ReadWriteIniKeyValue;
using portability::WritePrivateProfileStringA;

using testing_support::TempDir;

std::string Read(const std::string& path, const char* section, const char* key) {
    char buffer[256];
    return std::string(buffer, GetPrivateProfileStringA(section, key, "<default>", buffer,
                                                        sizeof buffer, path.c_str()));
}

std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size() && list[at] != '\0';) {
        names.emplace_back(list.c_str() + at);
        at += names.back().size() + 1;
    }
    return names;
}

// Every value of the file by section and key, as read through the listings.
std::map<std::pair<std::string, std::string>, std::string> AllValues(const std::string& path) {
    std::map<std::pair<std::string, std::string>, std::string> values;
    for (const std::string& section : Names(Read(path, nullptr, nullptr))) {
        for (const std::string& key : Names(Read(path, section.c_str(), nullptr))) {
            values[{section, key}] = Read(path, section.c_str(), key.c_str());
        }
    }
    return values;
}

TEST(IniWriteTest, StoresTheValueAndKeepsEveryOtherByte) {
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
        std::string readBack;
    };
    // A value written up to the end of its line gets "\r\n" and so reads back
    // with the carriage return; one followed by a comment or blanks does not.
    const Case cases[] = {
        {"longer value keeps the comment", "[S]\r\nk=1 ;c\r\nz=9\r\n", "S", "k", "12345",
         "[S]\r\nk=12345 ;c\r\nz=9\r\n", "12345"},
        {"shorter value shrinks the file", "[S]\r\nk=123456789\r\nz=9\r\n", "S", "k", "1",
         "[S]\r\nk=1\r\nz=9\r\n", "1\r"},
        {"blanks before the carriage return go with the value", "[S]\r\nk=old \t\r\nz=9\r\n", "S",
         "k", "new", "[S]\r\nk=new\r\nz=9\r\n", "new\r"},
        {"shorter value, last line", "[S]\nk=123456789\n", "S", "k", "1", "[S]\nk=1\r\n", "1\r"},
        {"value to the line's end gets \\r\\n", "[S]\nk=old\nz=9", "S", "k", "new",
         "[S]\nk=new\r\nz=9", "new\r"},
        {"last line without line feed", "[S]\nk=old", "S", "k", "new", "[S]\nk=new\r\n", "new\r"},
        {"last line ending in a bare carriage return", "[S]\nk=old\r", "S", "k", "new",
         "[S]\nk=new\r\n", "new\r"},
        {"blanks and comment stay", "[S]\n  k \t=  old  ; c\n", "S", "k", "new",
         "[S]\n  k \t=new  ; c\n", "new"},
        {"trailing blanks stay", "[S]\nk=old  \nz=9\n", "S", "k", "new", "[S]\nk=new  \nz=9\n",
         "new"},
        {"the section asked, not the first", "[A]\nk=1\n[S]\nk=2\n", "S", "k", "3",
         "[A]\nk=1\n[S]\nk=3\r\n", "3\r"},
        {"new key before the next header", "[S]\na=1\n[T]\nb=2", "S", "k", "v",
         "[S]\na=1\nk=v\r\n[T]\nb=2", "v\r"},
        {"new key at the end of the last section", "[S]\na=1\r\n", "S", "k", "v",
         "[S]\na=1\r\n\r\nk=v\r\n", "v\r"},
        {"new section at the end", "[T]\nb=2\n", "S", "k", "v", "[T]\nb=2\n\r\n[S]\r\nk=v\r\n",
         "v\r"},
        {"empty file", "", "S", "k", "v", "\r\n[S]\r\nk=v\r\n", "v\r"},
        // The last line only gets its line feed, so that its value stays.
        {"last line without line feed is ended", "[T]\nb=2", "S", "k", "v",
         "[T]\nb=2\n[S]\r\nk=v\r\n", "v\r"},
        {"bare carriage return at the end is ended", "[S]\na=1\r", "S", "k", "v",
         "[S]\na=1\r\nk=v\r\n", "v\r"},
        {"';' is escaped", "[S]\n", "S", "k", "a;b\\\\;c", "[S]\n\r\nk=a\\;b\\\\\\;c\r\n",
         "a;b\\\\;c\r"},
        {"trailing backslash does not eat the comment", "[S]\nk=1;c\n", "S", "k", "x\\",
         "[S]\nk=x\\ ;c\n", "x\\"},
        {"blanks around the value before a comment", "[S]\nk=1 ;c\n", "S", "k", " v ",
         "[S]\nk= v  ;c\n", "v"},
        {"blanks around the value at the line's end", "[S]\nk=1\n", "S", "k", " v ",
         "[S]\nk= v \r\n", "v \r"},
        {"empty value", "[S]\nk=1\n", "S", "k", "", "[S]\nk=\r\n", "\r"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("write.ini", c.before);
        auto others = AllValues(path);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(testing_support::ReadWholeFile(path), c.after);
        EXPECT_EQ(Read(path, c.section, c.key), c.readBack);
        auto othersAfter = AllValues(path);
        others.erase({c.section, c.key});
        othersAfter.erase({c.section, c.key});
        EXPECT_EQ(othersAfter, others);  // every other value reads as before
    }
}

TEST(IniWriteTest, CreatesAMissingFile) {
    TempDir dir;
    const std::string path = dir.File("new.ini");
    EXPECT_TRUE(
        WritePrivateProfileStringA("ID_POSTAZIONE", "https://srv:8080", "12", path.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("ID_POSTAZIONE", "other", "3", path.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("ID_POSTAZIONE", "https://srv:8080", "7", path.c_str()));
    EXPECT_EQ(testing_support::ReadWholeFile(path),
              "\r\n[ID_POSTAZIONE]\r\nhttps://srv:8080=7\r\n\r\nother=3\r\n");
    // The general writer answers 0 whatever happens.
    EXPECT_EQ(ReadWriteIniKeyValue("ID_POSTAZIONE", "other", "4", path.c_str(), true, nullptr,
                                   nullptr, true, true),
              0u);
    EXPECT_EQ(Read(path, "ID_POSTAZIONE", "other"), "4\r");
}

TEST(IniWriteTest, RefusesWhatCouldNotBeReadBack) {
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"no section", nullptr, "k", "v"},
        {"no key", "S", nullptr, "v"},
        {"no value", "S", "k", nullptr},
        {"line feed in the key", "S", "k\n[T]\nx", "v"},
        {"carriage return in the section", "S\r", "k", "v"},
        {"line feed in the value", "S", "k", "v\n[T]"},
        {"carriage return in the value", "S", "k", "v\r"},
        {"'=' in the key", "S", "a=b", "v"},
        {"';' in the key", "S", ";k", "v"},
        {"key that reads as a header", "S", "[T]", "v"},
        {"blank around the key", "S", "k ", "v"},
        {"']' in the section", "S]x", "k", "v"},
        {"';' in the section", "S;x", "k", "v"},
        {"blank around the section", " S", "k", "v"},
        {"';' after one backslash", "S", "k", "a\\;b"},
    };
    TempDir dir;
    const std::string before = "[S]\r\nk=1\r\n";
    const std::string path = dir.Write("write.ini", before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(testing_support::ReadWholeFile(path), before);
    }
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", dir.Path().c_str()));  // a folder
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", dir.File("no/such/folder.ini").c_str()));
}

// The file as the store sees it, with a truncation that may fail.
class TruncationSwitch : public portability::IniFileAccess {
  public:
    TruncationSwitch(portability::IniFile& file, bool truncates)
        : file_(file), truncates_(truncates) {}
    bool WriteAt(const char* data, std::size_t length, std::size_t at) override {
        return file_.WriteAt(data, length, at);
    }
    bool Truncate(std::size_t length) override { return truncates_ && file_.Truncate(length); }

  private:
    portability::IniFile& file_;
    bool truncates_;
};

TEST(IniWriteTest, StaleEndBecomesABlankLineWhenTruncationFails) {
    struct Case {
        const char* what;
        std::string before;
        std::string tail;     // replaces everything after "[S]\n"
        std::string lineEnd;  // what ends the shrunk text when truncation fails
    };
    const Case cases[] = {
        {"tail ending in a line feed", "[S]\nk=123456789\nz=9\n", "k=1\r\nz=9\n", "\r\n"},
        // "\r\n" here would add a carriage return to the value of z.
        {"tail ending inside a line", "[S]\nk=123456789\nz=9", "k=1\r\nz=9", "\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (bool truncates : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (truncates ? ", truncated" : ", filled"));
            const std::string path = dir.Write("store.ini", c.before);
            {
                portability::IniFile file;
                ASSERT_TRUE(file.Open(path.c_str(), true)) << file.ErrorText();
                TruncationSwitch access(file, truncates);
                EXPECT_TRUE(portability::StoreIniTail(access, 4, c.tail, c.before.size()));
            }
            const std::string shrunk = "[S]\n" + c.tail;
            EXPECT_EQ(testing_support::ReadWholeFile(path),
                      truncates
                          ? shrunk
                          : shrunk + c.lineEnd + std::string(c.before.size() - shrunk.size(), ' '));
            EXPECT_EQ(Read(path, "S", "z"), "9");
            char keys[16];
            EXPECT_EQ(std::string(keys, GetPrivateProfileStringA("S", nullptr, "", keys,
                                                                 sizeof keys, path.c_str())),
                      std::string("k\0z\0\0", 5));
        }
    }
}

}  // namespace
