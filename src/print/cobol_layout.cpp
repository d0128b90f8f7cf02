#include "print/cobol_layout.h"

#include <algorithm>
#include <cstdint>

namespace print::cobol {

namespace {

int AtLeastZero(int value) {
    return std::max(value, 0);
}

}  // namespace

int HundredthsToDots(int value, MarginUnit unit, int dpi, int cell) {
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
    const std::int64_t rounded =
        numerator >= 0 ? (numerator + half) / denominator : (numerator - half) / denominator;
    return static_cast<int>(rounded);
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
    const auto unit = static_cast<MarginUnit>(request.unit);
    Margins margins;
    margins.top =
        AtLeastZero(HundredthsToDots(request.top, unit, device.dpiY, lineHeight) - device.offsetY);
    margins.bottom =
        AtLeastZero(HundredthsToDots(request.bottom, unit, device.dpiY, lineHeight) - bottomStrip);
    margins.left =
        AtLeastZero(HundredthsToDots(request.left, unit, device.dpiX, charWidth) - device.offsetX);
    margins.right =
        AtLeastZero(HundredthsToDots(request.right, unit, device.dpiX, charWidth) - rightStrip);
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

}  // namespace print::cobol
