// Paper and tray codes of PPD keywords, and the way back for page sizes.
#include <gtest/gtest.h>

#include "print/cobol_codes.h"

namespace print_tests {
namespace {

TEST(PaperCodes, KeywordsCompareWholeIgnoringCase) {
    struct Case {
        const char* keyword;
        int code;
    } cases[] = {
        {"A4", 9},
        {"a4", 9},
        {"A4.Transverse", 0},
        {"A4SMALL", 10},
        {"Letter", 1},
        {"LETTER", 1},
        {"Tabloid", 3},
        {"Env10", 20},
        {"EnvMonarch", 37},
        {"env_italy", 36},
        {"FANFOLD_LGL_GERMAN", 41},
        {"10x14", 16},
        {"", 0},
        {"A", 0},
        {"A44", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print::paperToCobolValue(c.keyword), c.code) << c.keyword;
    }
    EXPECT_EQ(print::paperToCobolValue(nullptr), 0);
}

TEST(TrayCodes, NamedTraysThenNumberedTrays) {
    struct Case {
        const char* keyword;
        int code;
    } cases[] = {
        {"Default", 7},   {"automatic", 7}, {"Upper", 1},  {"Manual", 4},  {"ENVMANUAL", 6},
        {"Cassette", 14}, {"Tray1", 10},    {"Tray2", 20}, {"Tray3x", 30}, {"Tray-1", -10},
        {"tray1", 0},     {"TRAY1", 0},     {"Tray", 0},   {"Side", 0},    {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print::trayToCobolValue(c.keyword), c.code) << c.keyword;
    }
    EXPECT_EQ(print::trayToCobolValue(nullptr), 0);
}

TEST(PaperCodes, EveryCodeLeadsBackToAKeywordOfTheSameCode) {
    for (int code = 1; code <= 41; ++code) {
        const char* keyword = print::cobolValueToPaper(code);
        ASSERT_NE(keyword, nullptr) << code;
        EXPECT_EQ(print::paperToCobolValue(keyword), code) << keyword;
    }
    EXPECT_EQ(print::cobolValueToPaper(0), nullptr);
    EXPECT_EQ(print::cobolValueToPaper(42), nullptr);
    EXPECT_STREQ(print::cobolValueToPaper(9), "A4");
}

}  // namespace
}  // namespace print_tests
