// The engine's graphics: the brush and pen of a GDI document, rectangles and
// lines at coordinates in the line printer's units, moving the cursor, and
// images stretched over character cells.
#include <windows.h>
// The imaging library reads the picture formats that Windows knows.
#include <gdiplus.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "print/win-cobol_print.h"

namespace print {

namespace {

// The Windows hatch of brush styles 2 to 7.
constexpr int kHatches[] = {HS_BDIAGONAL, HS_CROSS,      HS_DIAGCROSS,
                            HS_FDIAGONAL, HS_HORIZONTAL, HS_VERTICAL};
// The stock greys of brush styles 8 to 10.
constexpr int kGreys[] = {DKGRAY_BRUSH, GRAY_BRUSH, LTGRAY_BRUSH};
constexpr unsigned kLastPenStyle = 6;  // PS_INSIDEFRAME

enum Shape : unsigned { kRectangle = 1, kRoundedRectangle = 2, kLine = 3 };

HBRUSH MakeBrush(unsigned style, COLORREF color) {
    if (style == 0) {
        return ::CreateSolidBrush(color);
    }
    if (style >= 2 && style <= 7) {
        return ::CreateHatchBrush(kHatches[style - 2], color);
    }
    if (style >= 8 && style <= 10) {
        return static_cast<HBRUSH>(::GetStockObject(kGreys[style - 8]));
    }
    return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

// The image's pixels as a top-down 32-bit DIB, transparent parts laid on
// white paper.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgrx;
};

bool ReadImage(const std::wstring& path, Pixels* pixels) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        return false;
    }
    bool read = false;
    {
        // Destroyed before the library shuts down, and before the caller
        // removes the file it keeps open.
        Gdiplus::Bitmap image(path.c_str());
        const int width = static_cast<int>(image.GetWidth());
        const int height = static_cast<int>(image.GetHeight());
        Gdiplus::BitmapData data{};
        Gdiplus::Rect whole(0, 0, width, height);
        if (image.GetLastStatus() == Gdiplus::Ok && width > 0 && height > 0 &&
            image.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) ==
                Gdiplus::Ok) {
            pixels->width = width;
            pixels->height = height;
            pixels->bgrx.resize(static_cast<size_t>(width) * height * 4);
            for (int y = 0; y < height; ++y) {
                const auto* in = static_cast<const unsigned char*>(data.Scan0) + y * data.Stride;
                unsigned char* out = pixels->bgrx.data() + static_cast<size_t>(y) * width * 4;
                for (int x = 0; x < width; ++x, in += 4, out += 4) {
                    const unsigned alpha = in[3];
                    for (int c = 0; c < 3; ++c) {
                        out[c] =
                            static_cast<unsigned char>((in[c] * alpha + 255 * (255 - alpha)) / 255);
                    }
                    out[3] = 0;
                }
            }
            image.UnlockBits(&data);
            read = true;
        }
    }
    Gdiplus::GdiplusShutdown(token);
    return read;
}

}  // namespace

void CobolPrint::ReleaseGraphics(CobolState& state) {
    // Objects still selected into a device context are not deleted.
    if (state.dc != nullptr) {
        ::SelectObject(state.dc, ::GetStockObject(WHITE_BRUSH));
        ::SelectObject(state.dc, ::GetStockObject(BLACK_PEN));
    }
    // Deleting a stock object does nothing.
    if (state.brush != nullptr) {
        ::DeleteObject(state.brush);
    }
    if (state.pen != nullptr) {
        ::DeleteObject(state.pen);
    }
    state.brush = nullptr;
    state.pen = nullptr;
}

bool CobolPrint::BeforeDrawing() {
    // The page a settings reset left closed, then the one a form feed asked
    // for.
    if (!ReopenPage() || (state_.pendingBreak && !BreakPage(true))) {
        return false;
    }
    // A page break may have given the device context its defaults again.
    if (state_.brush != nullptr) {
        ::SelectObject(state_.dc, state_.brush);
    }
    if (state_.pen != nullptr) {
        ::SelectObject(state_.dc, state_.pen);
    }
    return true;
}

int CobolPrint::SetBrush(unsigned style, COLORREF color) {
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    HBRUSH brush = MakeBrush(style, color & 0xFFFFFF);
    if (brush == nullptr || ::SelectObject(state_.dc, brush) == nullptr) {
        const int result = Fail(cobol::kGdiFailed);
        if (brush != nullptr) {
            ::DeleteObject(brush);
        }
        return result;
    }
    // The previous brush is no longer selected: free it.
    if (state_.brush != nullptr && state_.brush != brush) {
        ::DeleteObject(state_.brush);
    }
    state_.brush = brush;
    Save();
    return cobol::kDone;
}

int CobolPrint::SetPen(unsigned style, unsigned width, COLORREF color) {
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    const int penStyle = style > kLastPenStyle ? PS_SOLID : static_cast<int>(style);
    HPEN pen = ::CreatePen(penStyle, static_cast<int>(std::min(width, 0xFFFFu)), color & 0xFFFFFF);
    if (pen == nullptr || ::SelectObject(state_.dc, pen) == nullptr) {
        const int result = Fail(cobol::kGdiFailed);
        if (pen != nullptr) {
            ::DeleteObject(pen);
        }
        return result;
    }
    if (state_.pen != nullptr) {
        ::DeleteObject(state_.pen);
    }
    state_.pen = pen;
    Save();
    return cobol::kDone;
}

int CobolPrint::DrawShape(unsigned shape, std::int64_t startX, std::int64_t startY,
                          std::int64_t endX, std::int64_t endY, int unit) {
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    if (shape < kRectangle || shape > kLine || !cobol::IsGraphUnit(unit)) {
        return cobol::kInvalid;
    }
    const auto start = cobol::GraphPoint(startX, startY, unit, false, state_.device, state_.margins,
                                         state_.lineHeight, state_.charWidth);
    const auto end = cobol::GraphPoint(endX, endY, unit, true, state_.device, state_.margins,
                                       state_.lineHeight, state_.charWidth);
    if (!start || !end) {
        return cobol::kOutside;
    }
    if (!BeforeDrawing()) {
        return Fail(cobol::kDocumentFailed);
    }
    HDC dc = state_.dc;
    BOOL drawn = FALSE;
    switch (shape) {
        case kRectangle:
            drawn = ::Rectangle(dc, start->x, start->y, end->x, end->y);
            break;
        case kRoundedRectangle: {
            // Corners rounded over a quarter of the shorter side.
            const int corner =
                std::min(std::abs(end->x - start->x), std::abs(end->y - start->y)) / 4;
            drawn = ::RoundRect(dc, start->x, start->y, end->x, end->y, corner, corner);
            break;
        }
        default:
            drawn = ::MoveToEx(dc, start->x, start->y, nullptr) && ::LineTo(dc, end->x, end->y);
            break;
    }
    if (!drawn) {
        Save();
        return Fail(cobol::kGdiFailed);
    }
    state_.printedOnPage = true;
    Save();
    return cobol::kDone;
}

int CobolPrint::MoveToPosition(std::int64_t x, std::int64_t y, int unit) {
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    if (!cobol::IsGraphUnit(unit)) {
        return cobol::kInvalid;
    }
    const auto point = cobol::GraphPoint(x, y, unit, false, state_.device, state_.margins,
                                         state_.lineHeight, state_.charWidth);
    if (!point) {
        return cobol::kOutside;
    }
    // The position is on the page that the next text goes to.
    if (!BeforeDrawing()) {
        return Fail(cobol::kDocumentFailed);
    }
    state_.x = point->x;
    state_.y = point->y;
    Save();
    return cobol::kDone;
}

int CobolPrint::PrintBitmap(const std::wstring& path, unsigned column, unsigned row, unsigned width,
                            unsigned height) {
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    if (width == 0 || height == 0) {
        return cobol::kInvalid;
    }
    // Whole cells, as hundredths of the cells unit.
    const auto cells = [](unsigned count) { return static_cast<std::int64_t>(count) * 100; };
    const auto start =
        cobol::GraphPoint(cells(column), cells(row), cobol::kGraphCells, false, state_.device,
                          state_.margins, state_.lineHeight, state_.charWidth);
    const auto end = cobol::GraphPoint(cells(column) + cells(width), cells(row) + cells(height),
                                       cobol::kGraphCells, false, state_.device, state_.margins,
                                       state_.lineHeight, state_.charWidth);
    if (!start || !end) {
        return cobol::kOutside;
    }
    Pixels pixels;
    if (!ReadImage(path, &pixels)) {
        return cobol::kInvalid;
    }
    if (!BeforeDrawing()) {
        return Fail(cobol::kDocumentFailed);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.width;
    info.bmiHeader.biHeight = -pixels.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int lines = ::StretchDIBits(state_.dc, start->x, start->y, end->x - start->x,
                                      end->y - start->y, 0, 0, pixels.width, pixels.height,
                                      pixels.bgrx.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    if (lines <= 0) {  // 0 or GDI_ERROR
        Save();
        return Fail(cobol::kGdiFailed);
    }
    state_.printedOnPage = true;
    Save();
    return cobol::kDone;
}

}  // namespace print
