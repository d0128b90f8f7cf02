#include "print/cobol_layout.h"

#include <algorithm>
#include <cstdint>

namespace print::cobol {

namespace {

// value (hundredths of the unit) in dots, rounded to the nearest dot.
std::int64_t DotsOf(std::int64_t value, int unit, int dpi, int cell) {
    std::int64_t numerator = value;
    std::int64_t denominator = 100;
    switch (unit) {
        case kCells:
            numerator *= cell;
            break;
        case kInches:
            numerator *= dpi;
            break;
        case kCentimetres:
            numerator *= dpi;
            denominator = 254;
            break;
        default:  // dots
            break;
    }
    const std::int64_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : (numerator - half) / denominator;
}

int ToDots(int value, int unit, int dpi, int cell) {
    return static_cast<int>(DotsOf(value, unit, dpi, cell));
}

// One coordinate in dots from the printable area's edge, in a known unit;
// origin is where the unit's 0 lies and edge where kToEdge does. Nothing
// when it falls outside 0 to extent.
std::optional<int> Coordinate(std::int64_t value, int unit, bool toEdge, int dpi, int cell,
                              int origin, int edge, int extent) {
    std::int64_t dots = toEdge && value == kToEdge
                            ? edge
                            : origin + DotsOf(value, *GraphUnitMeasure(unit), dpi, cell);
    if (dots < 0 || dots > extent) {
        return std::nullopt;
    }
    return static_cast<int>(dots);
}

int AtLeastZero(int value) {
    return std::max(value, 0);
}

}  // namespace

int HundredthsToDots(int value, MarginUnit unit, int dpi, int cell) {
    return ToDots(value, unit, dpi, cell);
}

std::optional<Margins> MarginsInDots(const MarginRequest& request, const DeviceMetrics& device,
                                     int lineHeight, int charWidth) {
    if (request.unit < kCells || request.unit > kDots) {
        return std::nullopt;
    }
    // The unprintable strips of the sheet already lie outside the printable
    // area, whose edges the device measures from.
    const int bottomStrip = AtLeastZero(device.physicalHeight - device.pageHeight - device.offsetY);
    const int rightStrip = AtLeastZero(device.physicalWidth - device.pageWidth - device.offsetX);
    Margins margins;
    margins.top =
        AtLeastZero(ToDots(request.top, request.unit, device.dpiY, lineHeight) - device.offsetY);
    margins.bottom =
        AtLeastZero(ToDots(request.bottom, request.unit, device.dpiY, lineHeight) - bottomStrip);
    margins.left =
        AtLeastZero(ToDots(request.left, request.unit, device.dpiX, charWidth) - device.offsetX);
    margins.right =
        AtLeastZero(ToDots(request.right, request.unit, device.dpiX, charWidth) - rightStrip);
    return margins;
}

Layout PageLayout(const DeviceMetrics& device, const Margins& margins, int lineHeight,
                  int charWidth) {
    Layout layout;
    const int height = device.pageHeight - margins.top - margins.bottom;
    const int width = device.pageWidth - margins.left - margins.right;
    if (lineHeight > 0 && height > 0) {
        layout.rows = height / lineHeight;
    }
    if (charWidth > 0 && width > 0) {
        layout.columns = width / charWidth;
    }
    return layout;
}

int LinesPerPageHeight(const DeviceMetrics& device, const Margins& margins, unsigned lines) {
    const int height = device.pageHeight - margins.top - margins.bottom;
    if (lines == 0 || height <= 0) {
        return 1;
    }
    return std::max(static_cast<int>(static_cast<unsigned>(height) / lines), 1);
}

bool LineFits(int y, int lineHeight, const DeviceMetrics& device, const Margins& margins) {
    return y + lineHeight <= device.pageHeight - margins.bottom;
}

int PointsToDots(int points, int dpi) {
    return static_cast<int>((static_cast<std::int64_t>(points) * dpi + 36) / 72);
}

std::optional<MarginUnit> GraphUnitMeasure(int unit) {
    switch (unit) {
        case kGraphCells:
            return kCells;
        case kGraphInches:
        case kSheetInches:
            return kInches;
        case kGraphCentimetres:
        case kSheetCentimetres:
            return kCentimetres;
        case kGraphDots:
        case kSheetDots:
            return kDots;
        default:
            return std::nullopt;
    }
}

bool IsGraphUnit(int unit) {
    return unit >= kGraphCells && unit <= kSheetDots;
}

std::optional<Point> GraphPoint(std::int64_t x, std::int64_t y, int unit, bool toEdge,
                                const DeviceMetrics& device, const Margins& margins, int lineHeight,
                                int charWidth) {
    if (!IsGraphUnit(unit)) {
        return std::nullopt;
    }
    const bool onSheet = unit >= kSheetInches;
    // The sheet's corner lies before the printable area's by its offsets.
    const int originX = onSheet ? -device.offsetX : margins.left;
    const int originY = onSheet ? -device.offsetY : margins.top;
    const int edgeX = onSheet ? device.pageWidth : device.pageWidth - margins.right;
    const int edgeY = onSheet ? device.pageHeight : device.pageHeight - margins.bottom;
    const auto px =
        Coordinate(x, unit, toEdge, device.dpiX, charWidth, originX, edgeX, device.pageWidth);
    const auto py =
        Coordinate(y, unit, toEdge, device.dpiY, lineHeight, originY, edgeY, device.pageHeight);
    if (!px || !py) {
        return std::nullopt;
    }
    return Point{*px, *py};
}

}  // namespace print::cobol
