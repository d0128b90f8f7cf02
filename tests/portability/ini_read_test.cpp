// Reading INI values: which lines are sections and entries, how names match,
// the value's escapes and comments, and how answers reach the caller's buffer.
#include <gtest/gtest.h>

#include <string>

#include "portability/ini_file.h"
#include "support/temp_dir.h"

namespace {

using portability::GetPrivateProfileStringA;
using portability::ReadWriteIniKeyValue;

using testing_support::TempDir;

std::string Read(const std::string& path, const char* section, const char* key,
                 const char* defaultValue = "<default>") {
    char buffer[256];
    const unsigned length =
        GetPrivateProfileStringA(section, key, defaultValue, buffer, sizeof buffer, path.c_str());
    EXPECT_LT(length, sizeof buffer);
    return std::string(buffer, length);
}

TEST(IniReadTest, FindsTheValueOfTheSectionAndKeyAsked) {
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"the section asked, not the first", "[A]\nk=1\n[B]\nk=2\n", "B", "k", "2"},
        {"missing section", "[A]\nk=1\n", "C", "k", "<default>"},
        {"missing key", "[A]\nk=1\n", "A", "x", "<default>"},
        {"the next section ends the search", "[A]\nx=1\n[B]\nk=2\n", "A", "k", "<default>"},
        {"entries before any header belong to none", "k=0\n[A]\nx=1\n", "A", "k", "<default>"},
        {"only the first of two equal headers", "[A]\nx=1\n[B]\n[A]\nk=2\n", "A", "k", "<default>"},
        {"blanks inside the brackets", "[ \tMain  ]\nk=1\n", "Main", "k", "1"},
        {"text after the bracket", "[Main] ; note\nk=1\n", "Main", "k", "1"},
        {"';' before ']' makes no header", "[Main;x]\nk=1\n", "Main", "k", "<default>"},
        {"a non-header does not end the section", "[Main]\n[x;]\nk=1\n", "Main", "k", "1"},
        {"section case matters", "[main]\nk=1\n", "Main", "k", "<default>"},
        {"section name is not a prefix", "[Mainly]\nk=1\n", "Main", "k", "<default>"},
        {"sought section is not trimmed", "[Main]\nk=1\n", " Main", "k", "<default>"},
        {"key case matters", "[S]\nK=1\n", "S", "k", "<default>"},
        {"key name is not a prefix", "[S]\nkk=1\nk=2\n", "S", "k", "2"},
        {"blanks around key and value", "[S]\n \t k \t= \t v w \t\n", "S", "k", "v w"},
        {"comment after the value", "[S]\nk = v ; comment\n", "S", "k", "v"},
        {"one backslash escapes ';'", "[S]\nk=a\\;b\n", "S", "k", "a;b"},
        {"two backslashes start the comment", "[S]\nk=a\\\\;b\n", "S", "k", "a\\\\"},
        {"three backslashes: escaped, one dropped", "[S]\nk=a\\\\\\;b;c\n", "S", "k", "a\\\\;b"},
        {"backslashes elsewhere stay", "[S]\nk=C:\\dir\\f\n", "S", "k", "C:\\dir\\f"},
        {"'=' inside the value", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"empty value is not missing", "[S]\nk=\n", "S", "k", ""},
        {"commented entry", "[S]\n;k=1\n", "S", "k", "<default>"},
        {"';' before '=' makes a comment", "[S]\nk;x=1\n", "S", "k", "<default>"},
        {"line without '='", "[S]\nk\nk=2\n", "S", "k", "2"},
        {"blank lines are skipped", "[S]\n\n \t\nk=1\n", "S", "k", "1"},
        {"last line without line feed", "[S]\nk=1", "S", "k", "1"},
        // Lines end at the line feed: a carriage return before it stays at
        // the end of a value that runs to the end of the line, and is no blank.
        {"\\r\\n without comment", "[S]\r\nk=v\r\n", "S", "k", "v\r"},
        {"\\r\\n keeps the blanks before it", "[S]\r\nk= \tv \t\r\n", "S", "k", "v \t\r"},
        {"\\r\\n with comment", "[S]\r\nk=v ;c\r\n", "S", "k", "v"},
        {"\\r\\n empty value", "[S]\r\nk=\r\n", "S", "k", "\r"},
        {"\\r\\n headers and blank lines", "[ S ]\r\n\r\n[T] \r\n \r\nk=1\r\n", "T", "k", "1\r"},
        {"\\r\\n key with blanks", "[S]\r\n k \t=1\r\n", "S", "k", "1\r"},
        {"carriage return at the end of file", "[S]\nk=v\r", "S", "k", "v\r"},
        {"carriage return inside a value", "[S]\nk=a\rb\n", "S", "k", "a\rb"},
        {"carriage return ends no section name", "[S]\n[T\r]\nk=1\n", "T", "k", "<default>"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("read.ini", c.file);
        EXPECT_EQ(Read(path, c.section, c.key), c.expected);
    }
}

TEST(IniReadTest, MissingFileOrNullDefaultGivesTheDefaultOrNothing) {
    TempDir dir;
    EXPECT_EQ(Read(dir.File("missing.ini"), "S", "k"), "<default>");
    EXPECT_EQ(Read(dir.Path(), "S", "k"), "<default>");  // a folder cannot be read

    const std::string path = dir.Write("read.ini", "[S]\nk=1\n");
    char buffer[8] = "garbage";
    EXPECT_EQ(GetPrivateProfileStringA("S", "x", nullptr, buffer, sizeof buffer, path.c_str()), 0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(IniReadTest, CopiesOnlyAnswersShorterThanTheBuffer) {
    TempDir dir;
    const std::string path = dir.Write("read.ini", "[S]\nk=abcd\n");
    struct Case {
        const char* key;  // "x" is missing: the default "wxyz" answers
        unsigned size;
        const char* expected;  // buffer afterwards
    };
    const Case cases[] = {
        {"k", 5, "abcd"},      {"k", 4, "untouched"}, {"k", 1, "untouched"},
        {"k", 0, "untouched"}, {"x", 5, "wxyz"},      {"x", 4, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
        char buffer[16] = "untouched";
        unsigned size = c.size;
        EXPECT_EQ(ReadWriteIniKeyValue("S", c.key, "wxyz", path.c_str(), false, buffer, &size, true,
                                       true),
                  4u);
        EXPECT_EQ(size, 4u);
        EXPECT_STREQ(buffer, c.expected);
    }

    // Without a size the buffer's capacity is unknown: nothing is copied.
    char buffer[16] = "untouched";
    EXPECT_EQ(ReadWriteIniKeyValue("S", "k", "", path.c_str(), false, buffer, nullptr, true, true),
              4u);
    EXPECT_STREQ(buffer, "untouched");
    // A null default with no room at all writes nothing either.
    unsigned size = 0;
    EXPECT_EQ(
        ReadWriteIniKeyValue("S", "x", nullptr, path.c_str(), false, buffer, &size, true, true),
        0u);
    EXPECT_STREQ(buffer, "untouched");
}

TEST(IniReadTest, BlankOptionsOfTheGeneralReader) {
    TempDir dir;
    const std::string path = dir.Write("read.ini", "[S]\nk=  v ;c\n");
    const struct {
        bool skipLeading;
        bool cutTrailing;
        const char* expected;
    } cases[] = {
        {true, true, "v"}, {false, true, "  v"}, {true, false, "v "}, {false, false, "  v "}};
    for (const auto& c : cases) {
        char buffer[16];
        unsigned size = sizeof buffer;
        ReadWriteIniKeyValue("S", "k", "", path.c_str(), false, buffer, &size, c.skipLeading,
                             c.cutTrailing);
        EXPECT_STREQ(buffer, c.expected) << c.skipLeading << c.cutTrailing;
    }
}

TEST(IniReadTest, ListsSectionsAndKeysAsZeroSeparatedNames) {
    TempDir dir;
    const std::string path = dir.Write("list.ini",
                                       "orphan=0\n[A]\na=1\n;c=3\n  b \t= 2\nno entry\n"
                                       "[ B ]\r\nz=1\r\n[C;]\n[C]");
    struct Case {
        const char* what;
        const char* section;
        std::string expected;
    };
    const Case cases[] = {
        {"sections", nullptr, std::string("A\0B\0C\0\0", 7)},
        {"keys of A", "A", std::string("a\0b\0\0", 5)},
        {"keys of B", "B", std::string("z\0\0", 3)},
        {"keys of an empty section", "C", std::string("\0", 1)},
        {"keys of a missing section", "D", std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), 'X');
        const unsigned length =
            GetPrivateProfileStringA(c.section, nullptr, "", buffer, sizeof buffer, path.c_str());
        EXPECT_EQ(std::string(buffer, length), c.expected);
        EXPECT_EQ(buffer[length], '\0');  // always ends with two zero bytes

        // A list as long as the buffer is not copied; its length is reported.
        std::fill(std::begin(buffer), std::end(buffer), 'X');
        EXPECT_EQ(GetPrivateProfileStringA(c.section, nullptr, "", buffer, length, path.c_str()),
                  length);
        EXPECT_EQ(buffer[0], 'X');
    }
}

}  // namespace
