// The columns of the line-printer page: page columns, each a place on the
// page with its own indent, separation, font and alignment, and data
// columns, the character positions at which a line of text is cut into the
// pieces that go into the page columns. Pure numbers and lists, the same on
// every build.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "print/cobol_layout.h"

namespace print::cobol {

// A page column's start, indent and separation are hundredths of a
// GraphUnit (cobol_layout.h): units 0 to 3 are measured from the left margin,
// 4 to 6 (inches, centimetres, dots) from the sheet's left edge.

// Where a page column's text lies between its start and the next column.
enum ColumnAlignment : int {
    kAlignLeft = 0,  // any value not listed is left
    kAlignRight = 1,
    kAlignCentre = 2,
};

// A font asked for by name and size; an empty face means the job's font.
struct FontRequest {
    std::wstring face;
    int points = 0;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontRequest&) const = default;
};

struct PageColumn {
    int start = 0;       // dots from the printable area's left edge
    int indent = 0;      // dots between the start and the text
    int separation = 0;  // dots kept free before the next column
    FontRequest font;
    int alignment = kAlignLeft;
    bool transparent = true;  // the text's background is not painted
    // Dots the text is moved down so that its baseline meets the one of the
    // column with the tallest font (set when the columns are aligned).
    int baselineOffset = 0;
    bool operator==(const PageColumn&) const = default;
};

// A length of hundredths of unit in dots (cells: charWidth dots each);
// nothing for an unknown unit.
std::optional<int> ColumnLengthInDots(int hundredths, int unit, int dpiX, int charWidth);

// A column's start as dots from the printable area's left edge: converted,
// one dot less when positive, then placed after the left margin (units 0 to
// 3) or from the sheet's edge (4 to 6), never left of the printable area.
std::optional<int> ColumnStartX(int hundredths, int unit, const DeviceMetrics& device,
                                const Margins& margins, int charWidth);

// Puts column into the list ordered by start; it replaces a column with the
// same start.
void AddPageColumn(std::vector<PageColumn>& columns, const PageColumn& column);

// Puts a 1-based character position into the ascending list; a position
// already there is left alone.
void AddDataColumn(std::vector<unsigned>& positions, unsigned position);

struct TextSpan {
    size_t offset = 0;
    size_t length = 0;
    bool operator==(const TextSpan&) const = default;
};

// Cuts a line of `length` characters at the data-column positions into at
// most maxPieces pieces: piece 0 from the line's start, piece i from
// position i-1, each up to the next position, all clipped to the line. The
// last piece takes the rest of the line, so that no text is lost when there
// are more data columns than places for them. No positions: the whole line.
std::vector<TextSpan> CutAtDataColumns(size_t length, const std::vector<unsigned>& positions,
                                       size_t maxPieces);

// The left and right edges of the text of column index: from its start plus
// indent to the next column's start (the right margin's edge for the last)
// less its separation; at least one dot wide.
struct ColumnEdges {
    int left = 0;
    int right = 0;
    bool operator==(const ColumnEdges&) const = default;
};
ColumnEdges ColumnTextEdges(const std::vector<PageColumn>& columns, size_t index, int rightEdge);

// The baseline offsets that line up columns whose fonts rise ascents[i]
// dots above their baseline: each one's difference from the tallest.
std::vector<int> BaselineOffsets(const std::vector<int>& ascents);

}  // namespace print::cobol
