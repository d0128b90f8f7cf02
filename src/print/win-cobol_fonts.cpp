// The engine's font of SET FONT, its text colour and background, and what
// the device can do with bitmaps.
#include <windows.h>

#include "print/printer_info.h"
#include "print/win-cobol-private.h"
#include "print/win-cobol_print.h"
#include "print/win-wide_text.h"

namespace print {

namespace {

constexpr unsigned kLargestColour = 0x00FFFFFFu;

}  // namespace

HFONT CreateRequestedFont(const cobol::FontRequest& font, int dpiY) {
    // A negative height asks for the character height, as a size in points
    // means (the standard fonts are made the same way).
    return ::CreateFontW(-cobol::PointsToDots(font.points, dpiY), 0, 0, 0,
                         font.bold ? FW_BOLD : FW_NORMAL, font.italic ? TRUE : FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, font.face.c_str());
}

int CobolPrint::SetFont(const std::wstring& face, unsigned points, bool bold, bool italic) {
    if (face.empty() || points == 0 || points > kMaxFontPoints) {
        return cobol::kInvalid;
    }
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    const std::optional<cobol::FontRequest> previousFont = state_.setFont;
    const int previousStdFont = state_.stdFont;
    state_.setFont = cobol::FontRequest{face, static_cast<int>(points), bold, italic};
    state_.stdFont = 0;
    if (!BuildFont()) {
        // The job keeps printing in the font it had.
        state_.setFont = previousFont;
        state_.stdFont = previousStdFont;
        return Fail(cobol::kGdiFailed);
    }
    // Margins in character cells are measured in the new font.
    ApplyMargins();
    Save();
    return cobol::kDone;
}

int CobolPrint::Capabilities(const std::wstring& printer, bool* copiesBitmaps) {
    HDC dc = state_.dc;
    HDC information = nullptr;
    if (dc == nullptr) {
        std::wstring name = printer;
        if (name.empty() && preferred_) {
            name = Wide(preferred_->printer);
        }
        if (name.empty()) {
            name = Wide(getDefaultPrinter());
        }
        information = ::CreateICW(L"WINSPOOL", name.c_str(), nullptr, nullptr);
        if (information == nullptr) {
            return Fail(cobol::kPrinterFailed);
        }
        dc = information;
    }
    const int raster = ::GetDeviceCaps(dc, RASTERCAPS);
    *copiesBitmaps = (raster & RC_BITMAP64) != 0 && (raster & RC_STRETCHDIB) != 0;
    if (information != nullptr) {
        ::DeleteDC(information);
    }
    return cobol::kDone;
}

int CobolPrint::SetTextColour(unsigned rgb, unsigned* previous) {
    if (rgb > kLargestColour) {
        return cobol::kInvalid;
    }
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    *previous = state_.textColor;
    state_.textColor = rgb;
    ::SetTextColor(state_.dc, rgb);
    Save();
    return cobol::kDone;
}

int CobolPrint::SetBackgroundMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
        return cobol::kInvalid;
    }
    state_.backgroundMode = mode;
    if (state_.dc != nullptr) {
        ::SetBkMode(state_.dc, mode);
    }
    Save();
    return cobol::kDone;
}

}  // namespace print
