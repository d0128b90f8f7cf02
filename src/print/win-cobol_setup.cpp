// The engine's page setup: the printer's settings with the preferred
// printer's options applied, the device context of a GDI document and what
// it measures, and the margins, page layout and lines per page.
#include <windows.h>
#include <winspool.h>

#include "print/win-cobol_print.h"
#include "print/win-opened_printer.h"

namespace print {

namespace {

// Writes the device string's options into the device mode; the driver
// keeps only what it supports when the mode is merged.
void ApplyOptions(const DeviceString& options, DEVMODEW& mode) {
    if (options.orientation == DMORIENT_PORTRAIT || options.orientation == DMORIENT_LANDSCAPE) {
        mode.dmOrientation = static_cast<short>(options.orientation);
        mode.dmFields |= DM_ORIENTATION;
    }
    if (options.copies > 0) {
        mode.dmCopies = static_cast<short>(options.copies);
        mode.dmFields |= DM_COPIES;
    }
    if (options.paper > 0) {
        mode.dmPaperSize = static_cast<short>(options.paper);
        mode.dmFields |= DM_PAPERSIZE;
    }
    if (options.paperTray > 0) {
        mode.dmDefaultSource = static_cast<short>(options.paperTray);
        mode.dmFields |= DM_DEFAULTSOURCE;
    }
    if (options.collate) {
        mode.dmCollate = DMCOLLATE_TRUE;
        mode.dmFields |= DM_COLLATE;
    }
    if (options.duplex == DMDUP_VERTICAL || options.duplex == DMDUP_HORIZONTAL) {
        mode.dmDuplex = static_cast<short>(options.duplex);
        mode.dmFields |= DM_DUPLEX;
    }
    if (options.color != 0) {
        mode.dmColor = DMCOLOR_COLOR;
        mode.dmFields |= DM_COLOR;
    }
}

}  // namespace

std::vector<unsigned char> CobolPrint::PrinterSettings(const std::wstring& printer) {
    const OpenedPrinter opened(printer);
    if (opened.Get() == nullptr) {
        return std::vector<unsigned char>();
    }
    wchar_t* name = const_cast<wchar_t*>(printer.c_str());
    const LONG size = ::DocumentPropertiesW(nullptr, opened.Get(), name, nullptr, nullptr, 0);
    if (size <= 0) {
        return std::vector<unsigned char>();
    }
    std::vector<unsigned char> settings(static_cast<size_t>(size));
    auto* mode = reinterpret_cast<DEVMODEW*>(settings.data());
    if (const std::vector<unsigned char>* chosen = ChosenSettings(printer)) {
        // SET PRINTER's settings of this printer, merged by its driver.
        settings = *chosen;
        mode = reinterpret_cast<DEVMODEW*>(settings.data());
    } else if (::DocumentPropertiesW(nullptr, opened.Get(), name, mode, nullptr, DM_OUT_BUFFER) !=
               IDOK) {
        return std::vector<unsigned char>();
    }
    if (preferred_) {
        ApplyOptions(*preferred_, *mode);
        std::vector<unsigned char> merged(settings.size());
        auto* out = reinterpret_cast<DEVMODEW*>(merged.data());
        if (::DocumentPropertiesW(nullptr, opened.Get(), name, out, mode,
                                  DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK) {
            settings.swap(merged);
        }
    }
    return settings;
}

void CobolPrint::ReadDevice() {
    HDC dc = state_.dc;
    cobol::DeviceMetrics& device = state_.device;
    device.pageWidth = ::GetDeviceCaps(dc, HORZRES);
    device.pageHeight = ::GetDeviceCaps(dc, VERTRES);
    device.physicalWidth = ::GetDeviceCaps(dc, PHYSICALWIDTH);
    device.physicalHeight = ::GetDeviceCaps(dc, PHYSICALHEIGHT);
    device.offsetX = ::GetDeviceCaps(dc, PHYSICALOFFSETX);
    device.offsetY = ::GetDeviceCaps(dc, PHYSICALOFFSETY);
    device.dpiX = ::GetDeviceCaps(dc, LOGPIXELSX);
    device.dpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
}

// Margins in character cells depend on the font: they are converted after it
// is measured, and a forced line height after the margins.
void CobolPrint::ApplyMargins() {
    if (const auto margins = cobol::MarginsInDots(state_.marginRequest, state_.device,
                                                  state_.lineHeight, state_.charWidth)) {
        state_.margins = *margins;
    }
    if (state_.linesPerPage > 0) {
        state_.lineHeight =
            cobol::LinesPerPageHeight(state_.device, state_.margins, state_.linesPerPage);
    }
}

int CobolPrint::StartGdi(const std::wstring& title, const std::vector<unsigned char>& settings) {
    if (settings.empty()) {
        return Fail(cobol::kPrinterFailed);
    }
    const auto* mode = reinterpret_cast<const DEVMODEW*>(settings.data());
    state_.dc = ::CreateDCW(L"WINSPOOL", state_.printer.c_str(), nullptr, mode);
    if (state_.dc == nullptr) {
        return Fail(cobol::kPrinterFailed);
    }
    ReadDevice();
    if (!BuildFont()) {
        const int result = Fail(cobol::kGdiFailed);
        ::DeleteDC(state_.dc);
        return result;
    }
    ApplyMargins();
    // The spooler shows at most 31 characters of a GDI document's name.
    std::wstring name = title.substr(0, 31);
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = name.c_str();
    const int job = ::StartDocW(state_.dc, &doc);
    if (job <= 0) {
        const int result = Fail(cobol::kDocumentFailed);
        ReleaseFont(state_);
        ::DeleteDC(state_.dc);
        return result;
    }
    if (::StartPage(state_.dc) <= 0 || !SelectFontAndColour()) {
        const int result = Fail(cobol::kDocumentFailed);
        ::AbortDoc(state_.dc);
        ReleaseFont(state_);
        ::DeleteDC(state_.dc);
        return result;
    }
    state_.x = state_.margins.left;
    state_.y = state_.margins.top;
    return job;
}

int CobolPrint::SetMargins(const cobol::MarginRequest& request) {
    if (request.unit < cobol::kCells || request.unit > cobol::kDots) {
        return cobol::kInvalid;
    }
    state_.marginRequest = request;
    if (state_.dc != nullptr) {
        if (state_.linesPerPage == 0) {
            ApplyMargins();
        } else {
            // Cells are measured in the font's own line height.
            BuildFont();
            ApplyMargins();
        }
    }
    Save();
    return cobol::kDone;
}

int CobolPrint::PageLayout(int* rows, int* columns) {
    if (state_.dc == nullptr) {
        return cobol::kNoDevice;
    }
    const cobol::Layout layout =
        cobol::PageLayout(state_.device, state_.margins, state_.lineHeight, state_.charWidth);
    *rows = layout.rows;
    *columns = layout.columns;
    return cobol::kDone;
}

int CobolPrint::SetLinesPerPage(unsigned lines) {
    state_.linesPerPage = lines;
    if (state_.dc != nullptr) {
        // The font's own height first: margins in cells are measured in it.
        if (!BuildFont()) {
            return Fail(cobol::kGdiFailed);
        }
        ApplyMargins();
    }
    Save();
    return cobol::kDone;
}

}  // namespace print
