// Where a line printer stands on its page: the line counter (1 at the top of a
// page), the characters written on the current line and the stop lines of
// the twelve printer channels; and how one line's line-feed value moves it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace print {

// An advance of n lines; kPageBreak or more ends the page.
inline constexpr unsigned kPageBreak = 10000;
// The line-feed value that writes the text without moving.
inline constexpr int kNoMove = 32767;

struct PageLines {
    int counter = 1;
    unsigned columns = 0;
    // The channels' stop lines; this family sets none, and a stop of 0 or
    // less is line 1.
    std::array<int, 12> stops{};
};

// The advances around one line's text.
struct LineMoves {
    std::vector<unsigned> before;
    bool hasAfter = false;
    unsigned after = 0;
};

// The moves of one line and the counter after it. The magnitude decides:
// up to 9999 lines before (negative) or after (0 and positive) the text;
// 10000 a page break on that side; 32767 nothing; 10001 to 10012 the stop
// line of channel 1 to 12, reached before the text (through a page break
// when it lies above the current line); anything else a page break before.
LineMoves PlanLine(PageLines& page, int lineFeed);

// The bytes of an advance of n lines on a raw job (CR FF for a page break,
// else CR and n LF; a lone CR for 0 when the line holds characters, else
// nothing), and the page position after it.
std::string AdvanceBytes(PageLines& page, unsigned n);

}  // namespace print
