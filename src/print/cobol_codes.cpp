#include "print/cobol_codes.h"

#include <strings.h>

#include <cstdio>

namespace print {

namespace {

struct Code {
    const char* keyword;
    int code;
};

constexpr Code kPapers[] = {
    {"Letter", 1},
    {"LETTERSMALL", 2},
    {"Tabloid", 3},
    {"LEDGER", 4},
    {"Legal", 5},
    {"STATEMENT", 6},
    {"Executive", 7},
    {"A3", 8},
    {"A4", 9},
    {"A4SMALL", 10},
    {"A5", 11},
    {"B4", 12},
    {"B5", 13},
    {"FOLIO", 14},
    {"QUARTO", 15},
    {"10x14", 16},
    {"11x17", 17},
    {"NOTE", 18},
    {"Env9", 19},
    {"Env10", 20},
    {"Env11", 21},
    {"Env12", 22},
    {"Env14", 23},
    {"CSHEET", 24},
    {"DSHEET", 25},
    {"ESHEET", 26},
    {"EnvDL", 27},
    {"EnvC5", 28},
    {"EnvC3", 29},
    {"EnvC4", 30},
    {"EnvC6", 31},
    {"EnvC65", 32},
    {"EnvB4", 33},
    {"EnvB5", 34},
    {"EnvB6", 35},
    {"ENV_ITALY", 36},
    {"EnvMonarch", 37},
    {"ENV_PERSONAL", 38},
    {"FANFOLD_US", 39},
    {"FANFOLD_STD_GERMAN", 40},
    {"FANFOLD_LGL_GERMAN", 41},
};

constexpr Code kTrays[] = {
    {"Default", 7},     {"Automatic", 7},      {"CASSETTE", 14}, {"Envelope", 5}, {"ENVMANUAL", 6},
    {"FORMSOURCE", 15}, {"LARGECAPACITY", 11}, {"LARGEFMT", 10}, {"Lower", 2},    {"Manual", 4},
    {"Middle", 3},      {"TRACTOR", 8},        {"SMALLFMT", 9},  {"Upper", 1},
};

template <size_t N>
int Find(const Code (&table)[N], const char* keyword) {
    for (const Code& entry : table) {
        if (strcasecmp(entry.keyword, keyword) == 0) {
            return entry.code;
        }
    }
    return 0;
}

}  // namespace

int paperToCobolValue(const char* keyword) {
    return keyword == nullptr ? 0 : Find(kPapers, keyword);
}

int trayToCobolValue(const char* keyword) {
    if (keyword == nullptr) {
        return 0;
    }
    if (const int code = Find(kTrays, keyword); code != 0) {
        return code;
    }
    // Numbered trays: "Tray2" is 20, "Tray-1" -10 (callers drop codes below 1).
    int number = 0;
    if (std::sscanf(keyword, "Tray%d", &number) == 1) {
        return number * 10;
    }
    return 0;
}

const char* cobolValueToPaper(int code) {
    for (const Code& entry : kPapers) {
        if (entry.code == code) {
            return entry.keyword;
        }
    }
    return nullptr;
}

}  // namespace print
