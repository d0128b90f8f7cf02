// The columns of the line-printer page: page-column starts and lengths in
// each unit, the ordered page-column and data-column lists, a line cut at
// the data columns into the pieces of the page columns, the room each
// column's text has and the offsets that line up their baselines.
#include <gtest/gtest.h>

#include <string>

#include "print/cobol_columns.h"

namespace {

using print::cobol::ColumnEdges;
using print::cobol::DeviceMetrics;
using print::cobol::Margins;
using print::cobol::PageColumn;
using print::cobol::TextSpan;

// A sheet at 300 dpi whose printable area starts 50 dots from its left edge.
DeviceMetrics Sheet() {
    DeviceMetrics device;
    device.physicalWidth = 2480;
    device.physicalHeight = 3508;
    device.offsetX = 50;
    device.offsetY = 50;
    device.pageWidth = 2390;
    device.pageHeight = 3398;
    device.dpiX = 300;
    device.dpiY = 300;
    return device;
}

TEST(CobolColumns, StartsInEachUnitFromTheMarginOrTheSheet) {
    const Margins margins{0, 0, 250, 0};
    constexpr int kCharWidth = 30;
    struct Case {
        const char* what;
        int hundredths, unit;
        std::optional<int> x;
    } cases[] = {
        // From the left margin, one dot less than the converted start.
        {"cells", 1000, 0, 250 + 300 - 1},
        {"inches", 150, 1, 250 + 450 - 1},
        {"centimetres", 254, 2, 250 + 300 - 1},
        {"dots", 12345, 3, 250 + 123 - 1},
        {"at the margin", 0, 1, 250},
        // From the sheet's edge: the printable area starts 50 dots in.
        {"sheet inches", 100, 4, 300 - 1 - 50},
        {"sheet centimetres", 508, 5, 600 - 1 - 50},
        {"left of the printable area", 4000, 6, 0},
        {"sheet dots inside", 10000, 6, 100 - 1 - 50},
        {"unknown unit", 100, 7, std::nullopt},
        {"negative unit", 100, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(print::cobol::ColumnStartX(c.hundredths, c.unit, Sheet(), margins, kCharWidth),
                  c.x);
    }
    // Indents and separations are plain lengths in the same units.
    EXPECT_EQ(print::cobol::ColumnLengthInDots(200, 0, 300, 30), 60);
    EXPECT_EQ(print::cobol::ColumnLengthInDots(50, 4, 300, 30), 150);
    EXPECT_EQ(print::cobol::ColumnLengthInDots(50, 6, 300, 30), 1);
    EXPECT_EQ(print::cobol::ColumnLengthInDots(50, 9, 300, 30), std::nullopt);
}

TEST(CobolColumns, ListsStayOrderedAndTakeEachPlaceOnce) {
    std::vector<PageColumn> columns;
    for (int start : {600, 0, 300}) {
        PageColumn column;
        column.start = start;
        print::cobol::AddPageColumn(columns, column);
    }
    // Same start: the new column replaces the old one.
    PageColumn replacement;
    replacement.start = 300;
    replacement.alignment = print::cobol::kAlignRight;
    print::cobol::AddPageColumn(columns, replacement);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].start, 0);
    EXPECT_EQ(columns[1], replacement);
    EXPECT_EQ(columns[2].start, 600);

    std::vector<unsigned> positions;
    for (unsigned position : {31u, 11u, 31u, 1u, 11u}) {
        print::cobol::AddDataColumn(positions, position);
    }
    EXPECT_EQ(positions, (std::vector<unsigned>{1, 11, 31}));
}

TEST(CobolColumns, LineCutAtDataColumns) {
    const std::string line = "CODICE    DESCRIZIONE         IMPORTO";  // 37 characters
    struct Case {
        const char* what;
        std::vector<unsigned> positions;
        size_t maxPieces;
        std::vector<std::string> pieces;
    } cases[] = {
        {"three columns", {11, 31}, 3, {"CODICE    ", "DESCRIZIONE         ", "IMPORTO"}},
        {"no positions", {}, 3, {line}},
        {"more pages columns than pieces", {11}, 5, {"CODICE    ", line.substr(10)}},
        // Fewer page columns: the last takes the rest of the line.
        {"fewer page columns", {11, 31}, 2, {"CODICE    ", line.substr(10)}},
        {"one page column", {11, 31}, 1, {line}},
        // Positions beyond the line give empty pieces, never a piece past it.
        {"beyond the line", {11, 50, 60}, 4, {"CODICE    ", line.substr(10), "", ""}},
        {"first position", {1, 7}, 3, {"", "CODICE", line.substr(6)}},
        {"no page columns", {11}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> pieces;
        for (const TextSpan& span :
             print::cobol::CutAtDataColumns(line.size(), c.positions, c.maxPieces)) {
            ASSERT_LE(span.offset + span.length, line.size());
            pieces.push_back(line.substr(span.offset, span.length));
        }
        EXPECT_EQ(pieces, c.pieces);
    }
    EXPECT_EQ(print::cobol::CutAtDataColumns(0, {5}, 2), (std::vector<TextSpan>{{0, 0}, {0, 0}}));
}

TEST(CobolColumns, TextRoomBetweenColumnsAndAlignedBaselines) {
    const auto column = [](int start, int indent, int separation) {
        PageColumn made;
        made.start = start;
        made.indent = indent;
        made.separation = separation;
        return made;
    };
    // The last one's separation leaves it no room.
    const std::vector<PageColumn> columns{column(0, 10, 20), column(500, 0, 0),
                                          column(900, 30, 2000)};
    struct Case {
        size_t index;
        ColumnEdges edges;
    } cases[] = {{0, {10, 480}}, {1, {500, 900}}, {2, {930, 931}}};
    for (const Case& c : cases) {
        EXPECT_EQ(print::cobol::ColumnTextEdges(columns, c.index, 2200), c.edges) << c.index;
    }
    EXPECT_EQ(print::cobol::BaselineOffsets({40, 55, 30}), (std::vector<int>{15, 0, 25}));
    EXPECT_TRUE(print::cobol::BaselineOffsets({}).empty());
}

}  // namespace
