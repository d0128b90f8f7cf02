// The engine's page and data columns: a line written on a GDI job with page
// columns is cut at the data-column positions and piece i is drawn in page
// column i, word-wrapped between the column's start (plus its indent) and
// the next column (less its separation), aligned left, right or centred.
// The pieces are trimmed of the spaces that padded them to their
// fixed-pitch width: the column places them now.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "print/win-cobol-private.h"
#include "print/win-cobol_print.h"

namespace print {

namespace {

std::wstring TrimSpaces(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        return std::wstring();
    }
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

UINT AlignmentFormat(int alignment) {
    switch (alignment) {
        case cobol::kAlignRight:
            return DT_RIGHT;
        case cobol::kAlignCentre:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}

// The column's own font selected into dc while it lives; the job's font
// stays when the column has none.
class ColumnFont {
  public:
    ColumnFont(HDC dc, const cobol::FontRequest& font, int dpiY) : dc_(dc) {
        if (font.face.empty()) {
            return;
        }
        font_ = CreateRequestedFont(font, dpiY);
        if (font_ != nullptr) {
            previous_ = ::SelectObject(dc_, font_);
        }
    }
    ~ColumnFont() {
        if (previous_ != nullptr) {
            ::SelectObject(dc_, previous_);
        }
        if (font_ != nullptr) {
            ::DeleteObject(font_);
        }
    }
    ColumnFont(const ColumnFont&) = delete;
    ColumnFont& operator=(const ColumnFont&) = delete;
    // False when the column asked for a font that could not be used.
    bool Usable(const cobol::FontRequest& font) const {
        return font.face.empty() || previous_ != nullptr;
    }

  private:
    HDC dc_;
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace

int DrawInColumns(CobolState& state, const std::wstring& text) {
    HDC dc = state.dc;
    const std::vector<cobol::TextSpan> pieces =
        cobol::CutAtDataColumns(text.size(), state.dataColumns, state.pageColumns.size());
    const int rightEdge = state.device.pageWidth - state.margins.right;
    int tallest = 0;
    bool drawn = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::wstring piece = TrimSpaces(text.substr(pieces[i].offset, pieces[i].length));
        if (piece.empty()) {
            continue;
        }
        const cobol::PageColumn& column = state.pageColumns[i];
        const ColumnFont font(dc, column.font, state.device.dpiY);
        if (!font.Usable(column.font)) {
            drawn = false;
            continue;
        }
        const cobol::ColumnEdges edges = cobol::ColumnTextEdges(state.pageColumns, i, rightEdge);
        const int top = state.y + column.baselineOffset;
        RECT box{edges.left, top, edges.right, top + state.device.pageHeight};
        ::SetBkMode(dc, column.transparent ? TRANSPARENT : OPAQUE);
        const int height =
            ::DrawTextW(dc, piece.c_str(), static_cast<int>(piece.size()), &box,
                        DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP | AlignmentFormat(column.alignment));
        if (height <= 0) {
            drawn = false;
            continue;
        }
        tallest = std::max(tallest, column.baselineOffset + height);
    }
    ::SetBkMode(dc, state.backgroundMode);
    if (!drawn) {
        return -1;
    }
    return std::max(tallest - state.lineHeight, 0);
}

int CobolPrint::AddDataColumn(unsigned position) {
    if (position == 0) {
        return cobol::kInvalid;
    }
    cobol::AddDataColumn(state_.dataColumns, position);
    Save();
    return cobol::kDone;
}

int CobolPrint::ClearDataColumns() {
    state_.dataColumns.clear();
    Save();
    return cobol::kDone;
}

int CobolPrint::AddPageColumn(const PageColumnRequest& request) {
    const bool ownFont = !request.face.empty() && request.points > 0;
    if (request.start > INT_MAX || request.indent > INT_MAX || request.separation > INT_MAX ||
        request.unit < cobol::kGraphCells || request.unit > cobol::kSheetDots ||
        (ownFont && request.points > kMaxFontPoints)) {
        return cobol::kInvalid;
    }
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    const int dpiX = state_.device.dpiX;
    const std::optional<int> start =
        cobol::ColumnStartX(static_cast<int>(request.start), request.unit, state_.device,
                            state_.margins, state_.charWidth);
    const std::optional<int> indent = cobol::ColumnLengthInDots(
        static_cast<int>(request.indent), request.unit, dpiX, state_.charWidth);
    const std::optional<int> separation = cobol::ColumnLengthInDots(
        static_cast<int>(request.separation), request.unit, dpiX, state_.charWidth);
    if (!start || !indent || !separation) {
        return cobol::kInvalid;
    }
    cobol::PageColumn column;
    column.start = *start;
    column.indent = *indent;
    column.separation = *separation;
    if (ownFont) {
        column.font = cobol::FontRequest{request.face, static_cast<int>(request.points),
                                         request.bold, request.italic};
        // A font GDI cannot make is refused now rather than at every line.
        HFONT font = CreateRequestedFont(column.font, state_.device.dpiY);
        if (font == nullptr) {
            return Fail(cobol::kGdiFailed);
        }
        ::DeleteObject(font);
    }
    column.alignment = request.alignment;
    column.transparent = request.transparent;
    cobol::AddPageColumn(state_.pageColumns, column);
    Save();
    // The pieces of a line share one baseline whatever their fonts (41).
    AlignPageColumns();
    return cobol::kDone;
}

int CobolPrint::ClearPageColumns() {
    state_.pageColumns.clear();
    Save();
    return cobol::kDone;
}

int CobolPrint::AlignPageColumns() {
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    if (state_.pageColumns.empty()) {
        return cobol::kNoColumns;
    }
    std::vector<int> ascents;
    for (const cobol::PageColumn& column : state_.pageColumns) {
        const ColumnFont font(state_.dc, column.font, state_.device.dpiY);
        TEXTMETRICW metrics{};
        if (!font.Usable(column.font) || !::GetTextMetricsW(state_.dc, &metrics)) {
            return Fail(cobol::kGdiFailed);
        }
        ascents.push_back(metrics.tmAscent);
    }
    const std::vector<int> offsets = cobol::BaselineOffsets(ascents);
    for (size_t i = 0; i < offsets.size(); ++i) {
        state_.pageColumns[i].baselineOffset = offsets[i];
    }
    Save();
    return cobol::kDone;
}

}  // namespace print
