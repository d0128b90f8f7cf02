// The arithmetic of the line-printer page that the Windows print engine lays
// out on a printer's device context: margins asked for in several units and
// turned into device dots, the rows and columns that fit between them, a line
// height forced by a number of lines per page, and whether one more line
// fits above the bottom margin. Pure numbers, so that it is the same on every
// build and checked without a printer.
#pragma once

#include <cstdint>
#include <optional>

namespace print::cobol {

// Results of the engine's operations: 1 (or a positive value) on success,
// these on failure.
enum Result : int {
    kDone = 1,
    kInvalid = -1,        // a parameter or an operation without meaning
    kSmallBuffer = -3,    // the caller's buffer is too small
    kNoMemory = -4,       // out of memory
    kJobOpen = -5,        // a job is open (or the current job cannot be changed)
    kNoDevice = -6,       // no device context: no document started
    kOutside = -7,        // coordinates outside the printable area
    kPrinterFailed = -8,  // a printer or spooler call failed
    kGdiFailed = -9,      // a drawing call failed
    kDocumentFailed = -11,
    kNoColumns = -13,  // no page columns to align
};

// The units of a margin request; each value is hundredths of its unit.
enum MarginUnit : int {
    kCells = 1,  // lines and columns of the current font
    kInches = 2,
    kCentimetres = 3,
    kDots = 4,  // device dots
};

// What the device context tells of the page, in device dots: the printable
// area, the whole sheet, where the printable area starts on it and the
// resolution.
struct DeviceMetrics {
    int pageWidth = 0;
    int pageHeight = 0;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int dpiX = 0;
    int dpiY = 0;
};

// Margins as asked for: hundredths of the unit, measured from the sheet's
// edges.
struct MarginRequest {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int unit = kDots;
    bool operator==(const MarginRequest&) const = default;
};

// Margins in device dots, measured from the printable area's edges.
struct Margins {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    bool operator==(const Margins&) const = default;
};

// The request in device dots, each reduced by the unprintable strip on its
// side of the sheet and never below 0; nothing for an unknown unit. Cells
// take the line height (vertical) and the character width (horizontal).
std::optional<Margins> MarginsInDots(const MarginRequest& request, const DeviceMetrics& device,
                                     int lineHeight, int charWidth);

struct Layout {
    int rows = 0;
    int columns = 0;
    bool operator==(const Layout&) const = default;
};
// The whole lines and characters that fit between the margins (0 where the
// font has no size or the margins leave no room).
Layout PageLayout(const DeviceMetrics& device, const Margins& margins, int lineHeight,
                  int charWidth);

// The line height that puts `lines` lines between the margins, at least 1.
int LinesPerPageHeight(const DeviceMetrics& device, const Margins& margins, unsigned lines);

// Whether a line of lineHeight drawn at y (from the printable area's top)
// still ends above the bottom margin.
bool LineFits(int y, int lineHeight, const DeviceMetrics& device, const Margins& margins);

// A font's cell height in dots for a size in points.
int PointsToDots(int points, int dpi);

// The units of a graphics coordinate (shapes, positions, bitmaps); each value
// is hundredths of its unit. Units 0 to 3 are measured from the margins' top
// left corner, 4 to 6 (inches, centimetres, dots) from the sheet's.
enum GraphUnit : int {
    kGraphCells = 0,  // lines down, characters across, of the current font
    kGraphInches = 1,
    kGraphCentimetres = 2,
    kGraphDots = 3,
    kSheetInches = 4,
    kSheetCentimetres = 5,
    kSheetDots = 6,
};
bool IsGraphUnit(int unit);
// The margin unit of the same measure as a graphics unit (cells, inches,
// centimetres or dots); nothing for an unknown unit.
std::optional<MarginUnit> GraphUnitMeasure(int unit);

// An end coordinate of this value (-1 on the wire) is the right or bottom
// edge: of the margins for units 0 to 3, of the printable area for 4 to 6.
constexpr std::int64_t kToEdge = 0xFFFFFFFF;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Where a point lies in dots from the printable area's top left corner (the
// engine's cursor frame); nothing for an unknown unit or a point outside the
// printable area. With toEdge, kToEdge stands for the edge.
std::optional<Point> GraphPoint(std::int64_t x, std::int64_t y, int unit, bool toEdge,
                                const DeviceMetrics& device, const Margins& margins, int lineHeight,
                                int charWidth);

// value, hundredths of unit, in dots rounded to the nearest dot; cells are
// `cell` dots each.
int HundredthsToDots(int value, MarginUnit unit, int dpi, int cell);

}  // namespace print::cobol
