// The engine's text: the standard fonts and their metrics, moving the
// cursor by lines and pages, and writing a line's text, drawn on a GDI
// document or sent unchanged to the spooler for a raw one.
#include <windows.h>
#include <winspool.h>

#include <algorithm>

#include "print/win-cobol-private.h"
#include "print/win-cobol_print.h"

namespace print {

namespace {

constexpr int kPageBreakLines = 10000;
// Odd standard fonts are narrowed to this many characters across the page.
constexpr int kNarrowColumns = 132;

struct FontChoice {
    const wchar_t* face;
    int points;
    bool narrow;
    BYTE charset;
};

// Standard fonts 2 to 9: a fixed-pitch Western font (2 to 5) or Japanese
// one (6 to 9), 12 or 10 points, odd numbers narrowed.
FontChoice StandardFont(int number) {
    const bool japanese = number >= 6;
    const int inGroup = japanese ? number - 6 : number - 2;
    return FontChoice{japanese ? L"MS Gothic" : L"Courier New", inGroup < 2 ? 12 : 10,
                      number % 2 == 1, japanese ? BYTE{SHIFTJIS_CHARSET} : BYTE{DEFAULT_CHARSET}};
}

std::wstring Widen(const std::string& utf8) {
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 1), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

}  // namespace

void CobolPrint::ReleaseFont(CobolState& state) const {
    if (state.font != nullptr && state.ownsFont) {
        if (state.dc != nullptr) {
            // A font still selected into a device context is not deleted.
            ::SelectObject(state.dc, ::GetStockObject(DEVICE_DEFAULT_FONT));
        }
        ::DeleteObject(state.font);
    }
    state.font = nullptr;
    state.ownsFont = false;
}

bool CobolPrint::BuildFont() {
    HDC dc = state_.dc;
    if (dc == nullptr) {
        return false;
    }
    HFONT font = nullptr;
    bool owned = true;
    if (state_.stdFont == 0 && state_.setFont) {
        font = CreateRequestedFont(*state_.setFont, state_.device.dpiY);
    } else if (state_.stdFont == 1) {
        font = static_cast<HFONT>(::GetStockObject(DEVICE_DEFAULT_FONT));
        owned = false;
    } else {
        const DeviceString& options = state_.options;
        const FontChoice choice = StandardFont(state_.stdFont);
        const int points = options.pitch > 0 ? options.pitch : choice.points;
        int width = 0;
        if (options.columns > 0) {
            width = state_.device.pageWidth / options.columns;
        } else if (choice.narrow) {
            width = state_.device.pageWidth / kNarrowColumns;
        }
        const std::wstring face = !options.font.empty() ? Widen(options.font) : choice.face;
        const BYTE charset = !options.font.empty() && options.charset != 0
                                 ? static_cast<BYTE>(options.charset)
                                 : choice.charset;
        font =
            ::CreateFontW(-cobol::PointsToDots(points, state_.device.dpiY), width, 0, 0, FW_NORMAL,
                          FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face.c_str());
    }
    if (font == nullptr) {
        return false;
    }
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    if (old == nullptr || !::GetTextMetricsW(dc, &metrics)) {
        if (owned) {
            ::SelectObject(dc, old != nullptr ? old : ::GetStockObject(DEVICE_DEFAULT_FONT));
            ::DeleteObject(font);
        }
        return false;
    }
    // The previous font of this job is no longer selected: free it.
    if (state_.font != nullptr && state_.ownsFont && state_.font != font) {
        ::DeleteObject(state_.font);
    }
    state_.font = font;
    state_.ownsFont = owned;
    state_.lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    state_.charWidth = metrics.tmAveCharWidth;
    if (state_.options.lines > 0) {
        state_.lineHeight = std::max(state_.device.pageHeight / state_.options.lines, 1);
    }
    if (state_.options.columns > 0) {
        state_.charWidth = std::max(state_.device.pageWidth / state_.options.columns, 1);
    }
    return true;
}

bool CobolPrint::SelectFontAndColour() {
    if (state_.font == nullptr || ::SelectObject(state_.dc, state_.font) == nullptr) {
        return false;
    }
    ::SetTextColor(state_.dc, state_.textColor);
    ::SetBkMode(state_.dc, state_.backgroundMode);
    ::SetTextAlign(state_.dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    return true;
}

int CobolPrint::SelectStdFont(int number) {
    if (number < 1 || number > 9) {
        return cobol::kInvalid;
    }
    state_.stdFont = number;
    if (state_.dc != nullptr) {
        if (!BuildFont()) {
            return Fail(cobol::kGdiFailed);
        }
        ApplyMargins();
    }
    Save();
    return cobol::kDone;
}

// Ends the page (when something is on it) and starts the next one; the
// cursor goes to the top and left margins unless it keeps the lines already
// advanced on the new page.
bool CobolPrint::BreakPage(bool keepCursor) {
    if (state_.printedOnPage) {
        if (::EndPage(state_.dc) <= 0 || ::StartPage(state_.dc) <= 0) {
            return false;
        }
        // A new page starts with the device context's defaults.
        if (!SelectFontAndColour()) {
            return false;
        }
        state_.printedOnPage = false;
    }
    state_.pendingBreak = false;
    state_.x = state_.margins.left;
    if (!keepCursor) {
        state_.y = state_.margins.top;
    }
    return true;
}

int CobolPrint::SendRaw(const char* data, size_t length) {
    if (length == 0) {
        return cobol::kDone;
    }
    DWORD written = 0;
    // A short write is a failure too: the job would lose bytes.
    if (!::WritePrinter(state_.spooler, const_cast<char*>(data), static_cast<DWORD>(length),
                        &written) ||
        written != static_cast<DWORD>(length)) {
        if (::GetLastError() == ERROR_SUCCESS) {
            ::SetLastError(ERROR_WRITE_FAULT);
        }
        return Fail(cobol::kPrinterFailed);
    }
    return cobol::kDone;
}

int CobolPrint::Advance(unsigned job, int n) {
    if (!Use(job)) {
        return cobol::kInvalid;
    }
    const unsigned lines = static_cast<unsigned>(n < 0 ? -static_cast<long long>(n) : n);
    int result = cobol::kDone;
    if (state_.raw) {
        const std::string bytes = AdvanceBytes(state_.lines, lines);
        result = SendRaw(bytes.data(), bytes.size());
    } else {
        state_.lines.columns = 0;
        state_.x = state_.margins.left;
        if (lines >= static_cast<unsigned>(kPageBreakLines)) {
            state_.pendingBreak = true;
            state_.y = state_.margins.top;
        } else {
            state_.y += static_cast<int>(lines) * state_.lineHeight;
        }
    }
    Save();
    return result;
}

int CobolPrint::WriteText(unsigned job, const std::string& bytes, const std::wstring& text) {
    if (!Use(job)) {
        return cobol::kInvalid;
    }
    if (state_.raw) {
        const int result = SendRaw(bytes.data(), bytes.size());
        if (result > 0) {
            state_.lines.columns += static_cast<unsigned>(bytes.size());
        }
        Save();
        return result;
    }
    if (text.empty()) {
        return cobol::kDone;
    }
    // The page a settings reset left closed, the page a form feed asked
    // for, then one more when the line would end below the bottom margin.
    if (!ReopenPage() || (state_.pendingBreak && !BreakPage(true))) {
        return Fail(cobol::kDocumentFailed);
    }
    if (!cobol::LineFits(state_.y, state_.lineHeight, state_.device, state_.margins) &&
        state_.y > state_.margins.top && !BreakPage(false)) {
        return Fail(cobol::kDocumentFailed);
    }
    const int length = static_cast<int>(text.size());
    if (!state_.pageColumns.empty()) {
        // The line goes into the page columns; the cursor moves down by
        // what their tallest text takes beyond a line.
        const int extra = DrawInColumns(state_, text);
        state_.printedOnPage = true;
        if (extra < 0) {
            Save();
            return Fail(cobol::kGdiFailed);
        }
        state_.y += extra;
        state_.lines.columns += static_cast<unsigned>(length);
        Save();
        return cobol::kDone;
    }
    SIZE extent{};
    if (!::TextOutW(state_.dc, state_.x, state_.y, text.c_str(), length) ||
        !::GetTextExtentPoint32W(state_.dc, text.c_str(), length, &extent)) {
        Save();
        return Fail(cobol::kGdiFailed);
    }
    state_.x += extent.cx;
    state_.lines.columns += static_cast<unsigned>(length);
    state_.printedOnPage = true;
    Save();
    return cobol::kDone;
}

}  // namespace print
