// The line-printer page arithmetic of the Windows print engine: margins in
// each unit turned into device dots inside the printable area, the rows and
// columns between them, a forced lines-per-page height, where a page stops
// taking lines, and the points of shapes, positions and bitmaps.
#include <gtest/gtest.h>

#include "print/cobol_layout.h"

namespace {

using print::cobol::DeviceMetrics;
using print::cobol::Layout;
using print::cobol::MarginRequest;
using print::cobol::Margins;

// An A4 sheet at 300 dpi whose printable area leaves 50 dots left and top,
// 40 right and 60 bottom.
DeviceMetrics A4At300() {
    DeviceMetrics device;
    device.physicalWidth = 2480;
    device.physicalHeight = 3508;
    device.offsetX = 50;
    device.offsetY = 50;
    device.pageWidth = 2480 - 50 - 40;
    device.pageHeight = 3508 - 50 - 60;
    device.dpiX = 300;
    device.dpiY = 300;
    return device;
}

TEST(CobolLayout, MarginsInEachUnitBecomeDotsInsideThePrintableArea) {
    constexpr int kLineHeight = 60;
    constexpr int kCharWidth = 25;
    struct Case {
        const char* what;
        MarginRequest request;
        Margins expected;
    } cases[] = {
        // One inch all round: 300 dots less each side's unprintable strip.
        {"inches", {100, 100, 100, 100, print::cobol::kInches}, {250, 240, 250, 260}},
        // 2.54 cm is one inch; 1 cm rounds to 118 dots.
        {"centimetres", {254, 100, 254, 100, print::cobol::kCentimetres}, {250, 58, 250, 78}},
        // Cells: lines vertically, characters across.
        {"cells", {300, 200, 400, 100, print::cobol::kCells}, {130, 60, 50, 0}},
        // Hundredths of a dot.
        {"dots", {10000, 10050, 5000, 4000, print::cobol::kDots}, {50, 41, 0, 0}},
        // Inside the unprintable strip, and negative: never below 0.
        {"below zero", {10, -500, 0, 10, print::cobol::kInches}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto margins =
            print::cobol::MarginsInDots(c.request, A4At300(), kLineHeight, kCharWidth);
        ASSERT_TRUE(margins.has_value());
        EXPECT_EQ(*margins, c.expected);
    }
    for (int unit : {0, 5, -1}) {
        EXPECT_FALSE(print::cobol::MarginsInDots({100, 100, 100, 100, unit}, A4At300(), 60, 25))
            << unit;
    }
}

TEST(CobolLayout, RowsAndColumnsBetweenTheMargins) {
    const DeviceMetrics device = A4At300();  // 2390 x 3398 printable
    struct Case {
        Margins margins;
        int lineHeight, charWidth;
        Layout expected;
    } cases[] = {
        {{0, 0, 0, 0}, 50, 25, {67, 95}},
        {{250, 240, 250, 260}, 50, 25, {58, 75}},
        {{0, 0, 0, 0}, 0, 0, {0, 0}},                // no font measured yet
        {{2000, 2000, 2000, 2000}, 50, 25, {0, 0}},  // margins leave no room
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print::cobol::PageLayout(device, c.margins, c.lineHeight, c.charWidth),
                  c.expected)
            << c.margins.top << " " << c.lineHeight;
    }
}

TEST(CobolLayout, LinesPerPageAndTheLastLineThatFitsAgree) {
    const DeviceMetrics device = A4At300();
    const Margins margins{250, 240, 250, 260};  // 2908 dots of lines
    for (unsigned lines : {1u, 60u, 72u, 2908u}) {
        SCOPED_TRACE(lines);
        const int height = print::cobol::LinesPerPageHeight(device, margins, lines);
        EXPECT_EQ(height, static_cast<int>(2908 / lines));
        // Exactly `lines` lines fit: the last one starts at top + (lines-1)
        // heights, the next one would cross the bottom margin.
        const Layout layout = print::cobol::PageLayout(device, margins, height, 25);
        EXPECT_EQ(layout.rows, static_cast<int>(lines));
        const int last = margins.top + (layout.rows - 1) * height;
        EXPECT_TRUE(print::cobol::LineFits(last, height, device, margins));
        EXPECT_FALSE(print::cobol::LineFits(last + height, height, device, margins));
    }
    // More lines than dots, none, or no room: at least one dot.
    EXPECT_EQ(print::cobol::LinesPerPageHeight(device, margins, 5000), 1);
    EXPECT_EQ(print::cobol::LinesPerPageHeight(device, margins, 0), 1);
    EXPECT_EQ(print::cobol::LinesPerPageHeight(device, {2000, 2000, 0, 0}, 10), 1);
}

TEST(CobolLayout, PointSizesInDots) {
    struct Case {
        int points, dpi, dots;
    } cases[] = {{12, 300, 50}, {10, 300, 42}, {12, 600, 100}, {10, 96, 13}};
    for (const Case& c : cases) {
        EXPECT_EQ(print::cobol::PointsToDots(c.points, c.dpi), c.dots) << c.points << "@" << c.dpi;
    }
}

TEST(CobolLayout, GraphPointsInEachUnitFromTheMarginsOrTheSheet) {
    using print::cobol::kToEdge;
    using print::cobol::Point;
    const DeviceMetrics device = A4At300();     // 2390 x 3398 printable, offsets 50
    const Margins margins{250, 240, 250, 260};  // right edge 2130, bottom 3158
    constexpr int kLineHeight = 60;
    constexpr int kCharWidth = 25;
    struct Case {
        const char* what;
        std::int64_t x, y;
        int unit;
        bool toEdge;
        std::optional<Point> expected;
    } cases[] = {
        {"cells: columns across, lines down", 400, 250, 0, false, Point{350, 400}},
        {"inches", 100, 200, 1, false, Point{550, 850}},
        {"centimetres", 254, 100, 2, false, Point{550, 368}},
        {"hundredths of dots, rounded", 1050, 0, 3, false, Point{261, 250}},
        {"sheet inches", 100, 100, 4, false, Point{250, 250}},
        {"sheet centimetres", 254, 508, 5, false, Point{250, 550}},
        {"sheet dots: the printable corner", 5000, 5000, 6, false, Point{0, 0}},
        {"margins' far edges", kToEdge, kToEdge, 1, true, Point{2130, 3158}},
        {"printable area's far edges", kToEdge, kToEdge, 6, true, Point{2390, 3398}},
        {"one edge only", 0, kToEdge, 0, true, Point{250, 3158}},
        {"exactly on the printable edge", 214000, 314800, 3, false, Point{2390, 3398}},
        {"one dot past the right edge", 214100, 0, 3, false, std::nullopt},
        {"one dot past the bottom edge", 0, 314900, 3, false, std::nullopt},
        {"in the sheet's unprintable strip", 4900, 5000, 6, false, std::nullopt},
        {"-1 of a start point is no edge", kToEdge, 0, 1, false, std::nullopt},
        {"far beyond, without overflow", 0xFFFFFFFE, 0, 1, false, std::nullopt},
        {"unknown unit", 0, 0, 7, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(print::cobol::GraphPoint(c.x, c.y, c.unit, c.toEdge, device, margins, kLineHeight,
                                           kCharWidth),
                  c.expected);
    }
    // Margins wider than the printable area leave no point inside them.
    EXPECT_FALSE(print::cobol::GraphPoint(0, 0, 0, false, device, {0, 0, 2400, 0}, 60, 25));
    EXPECT_EQ(print::cobol::IsGraphUnit(6), true);
    EXPECT_EQ(print::cobol::IsGraphUnit(-1), false);
}

}  // namespace
