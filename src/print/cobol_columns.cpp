#include "print/cobol_columns.h"

#include <algorithm>

namespace print::cobol {

std::optional<int> ColumnLengthInDots(int hundredths, int unit, int dpiX, int charWidth) {
    const std::optional<MarginUnit> measure = GraphUnitMeasure(unit);
    if (!measure) {
        return std::nullopt;
    }
    return HundredthsToDots(hundredths, *measure, dpiX, charWidth);
}

std::optional<int> ColumnStartX(int hundredths, int unit, const DeviceMetrics& device,
                                const Margins& margins, int charWidth) {
    std::optional<int> dots = ColumnLengthInDots(hundredths, unit, device.dpiX, charWidth);
    if (!dots) {
        return std::nullopt;
    }
    if (*dots > 0) {
        --*dots;
    }
    const bool fromSheet = unit >= kSheetInches;
    const int x = fromSheet ? *dots - device.offsetX : margins.left + *dots;
    return std::max(x, 0);
}

void AddPageColumn(std::vector<PageColumn>& columns, const PageColumn& column) {
    const auto place =
        std::lower_bound(columns.begin(), columns.end(), column.start,
                         [](const PageColumn& held, int start) { return held.start < start; });
    if (place != columns.end() && place->start == column.start) {
        *place = column;
    } else {
        columns.insert(place, column);
    }
}

void AddDataColumn(std::vector<unsigned>& positions, unsigned position) {
    const auto place = std::lower_bound(positions.begin(), positions.end(), position);
    if (place == positions.end() || *place != position) {
        positions.insert(place, position);
    }
}

std::vector<TextSpan> CutAtDataColumns(size_t length, const std::vector<unsigned>& positions,
                                       size_t maxPieces) {
    std::vector<TextSpan> pieces;
    if (maxPieces == 0) {
        return pieces;
    }
    const size_t count = std::min(positions.size() + 1, maxPieces);
    // Where the piece after position index starts (positions are 1-based).
    const auto startAt = [&](size_t index) {
        const size_t position = positions[index] > 0 ? positions[index] - 1 : 0;
        return std::min(position, length);
    };
    for (size_t i = 0; i < count; ++i) {
        const size_t begin = i == 0 ? 0 : startAt(i - 1);
        const size_t end = i + 1 == count ? length : startAt(i);
        pieces.push_back(TextSpan{begin, end > begin ? end - begin : 0});
    }
    return pieces;
}

ColumnEdges ColumnTextEdges(const std::vector<PageColumn>& columns, size_t index, int rightEdge) {
    const PageColumn& column = columns[index];
    const int end = index + 1 < columns.size() ? columns[index + 1].start : rightEdge;
    ColumnEdges edges{column.start + column.indent, end - column.separation};
    edges.right = std::max(edges.right, edges.left + 1);
    return edges;
}

std::vector<int> BaselineOffsets(const std::vector<int>& ascents) {
    const int tallest = ascents.empty() ? 0 : *std::max_element(ascents.begin(), ascents.end());
    std::vector<int> offsets;
    for (int ascent : ascents) {
        offsets.push_back(tallest - ascent);
    }
    return offsets;
}

}  // namespace print::cobol
