// The engine's printer settings: SET PRINTER's request written into the
// chosen printer's device mode where the printer allows it, the settings a
// print dialog chose, and an open job's device context reset to them.
#include <windows.h>
#include <winspool.h>

#include <cstddef>

#include "print/win-cobol_print.h"
#include "print/win-opened_printer.h"

namespace print {

namespace {

// At most this many characters of SET PRINTER's title name a document.
constexpr size_t kTitleLength = 78;

bool SameName(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && ::lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// The port of an opened printer, which the driver's capabilities ask for.
std::wstring PortOf(HANDLE printer) {
    DWORD needed = 0;
    ::GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<unsigned char> buffer(needed);
    if (needed == 0 || !::GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
        return std::wstring();
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return info->pPortName != nullptr ? info->pPortName : L"";
}

// What the driver says of one ability (DeviceCapabilities); -1 when it
// cannot say.
int Capability(const std::wstring& printer, const std::wstring& port, WORD which) {
    return ::DeviceCapabilitiesW(printer.c_str(), port.c_str(), which, nullptr, nullptr);
}

// Writes the request into mode where the printer can do it; the rest keeps
// the printer's own values.
void ApplyRequest(const PrinterRequest& request, const std::wstring& printer,
                  const std::wstring& port, DEVMODEW& mode) {
    if ((request.orientation == DMORIENT_PORTRAIT || request.orientation == DMORIENT_LANDSCAPE) &&
        Capability(printer, port, DC_ORIENTATION) > 0) {
        mode.dmOrientation = request.orientation;
        mode.dmFields |= DM_ORIENTATION;
    }
    const int maxCopies = Capability(printer, port, DC_COPIES);
    if (request.copies > 0 && maxCopies >= 2) {
        mode.dmCopies = static_cast<short>(request.copies < maxCopies ? request.copies : maxCopies);
        mode.dmFields |= DM_COPIES;
    }
    if (request.quality >= DMRES_HIGH && request.quality <= DMRES_DRAFT) {
        mode.dmPrintQuality = request.quality;
        mode.dmFields |= DM_PRINTQUALITY;
    }
    if (request.duplex >= DMDUP_SIMPLEX && request.duplex <= DMDUP_HORIZONTAL &&
        Capability(printer, port, DC_DUPLEX) == 1) {
        mode.dmDuplex = request.duplex;
        mode.dmFields |= DM_DUPLEX;
    }
    if ((request.collate == DMCOLLATE_FALSE || request.collate == DMCOLLATE_TRUE) &&
        Capability(printer, port, DC_COLLATE) == 1) {
        mode.dmCollate = request.collate;
        mode.dmFields |= DM_COLLATE;
    }
    if ((request.color == 0 || request.color == 1) &&
        Capability(printer, port, DC_COLORDEVICE) == 1) {
        mode.dmColor = request.color == 1 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        mode.dmFields |= DM_COLOR;
    }
    if (request.paperSize != 0) {
        mode.dmPaperSize = request.paperSize;
        mode.dmFields |= DM_PAPERSIZE;
    }
    if (request.source != 0) {
        mode.dmDefaultSource = request.source;
        mode.dmFields |= DM_DEFAULTSOURCE;
    }
}

// The printer's own device mode; empty on failure. No mode is handed to
// the driver to merge: wine's driver keeps a merged mode as the printer's
// own for the whole process, so the next documents without settings would
// get it too. The request is written only where the capabilities allow.
std::vector<unsigned char> DriverMode(HANDLE opened, const std::wstring& printer) {
    wchar_t* name = const_cast<wchar_t*>(printer.c_str());
    const LONG size = ::DocumentPropertiesW(nullptr, opened, name, nullptr, nullptr, 0);
    if (size <= 0) {
        return std::vector<unsigned char>();
    }
    std::vector<unsigned char> mode(static_cast<size_t>(size));
    auto* out = reinterpret_cast<DEVMODEW*>(mode.data());
    if (::DocumentPropertiesW(nullptr, opened, name, out, nullptr, DM_OUT_BUFFER) != IDOK) {
        return std::vector<unsigned char>();
    }
    return mode;
}

// Whether mode holds a whole settings record, its driver's part included.
bool WholeMode(const std::vector<unsigned char>& mode) {
    constexpr size_t kFixedPart = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
    if (mode.size() < kFixedPart) {
        return false;
    }
    const auto* record = reinterpret_cast<const DEVMODEW*>(mode.data());
    return record->dmSize >= kFixedPart &&
           static_cast<size_t>(record->dmSize) + record->dmDriverExtra <= mode.size();
}

}  // namespace

const std::vector<unsigned char>* CobolPrint::ChosenSettings(const std::wstring& printer) const {
    if (state_.settingsMode.empty() || !SameName(printer, state_.settingsPrinter)) {
        return nullptr;
    }
    return &state_.settingsMode;
}

std::wstring CobolPrint::DocumentName(const std::wstring& title) const {
    return state_.documentName.empty() ? title : state_.documentName;
}

int CobolPrint::ApplyPrinterSettings(const std::wstring& printer, const PrinterRequest& request) {
    if (printer.empty()) {
        ::SetLastError(ERROR_INVALID_PRINTER_NAME);
        return Fail(cobol::kInvalid);
    }
    std::vector<unsigned char> mode;
    {
        const OpenedPrinter opened(printer);
        if (opened.Get() == nullptr) {
            return Fail(cobol::kPrinterFailed);
        }
        mode = DriverMode(opened.Get(), printer);
        if (mode.empty()) {
            return Fail(cobol::kPrinterFailed);
        }
        ApplyRequest(request, printer, PortOf(opened.Get()),
                     *reinterpret_cast<DEVMODEW*>(mode.data()));
    }
    const int result = ApplyChosenSettings(printer, std::move(mode));
    if (result > 0) {
        state_.documentName = request.title.substr(0, kTitleLength);
        Save();
    }
    return result;
}

int CobolPrint::ApplyChosenSettings(const std::wstring& printer, std::vector<unsigned char> mode) {
    const OpenedPrinter opened(printer);
    if (opened.Get() == nullptr) {
        return Fail(cobol::kPrinterFailed);
    }
    if (mode.empty()) {
        mode = DriverMode(opened.Get(), printer);
        if (mode.empty()) {
            return Fail(cobol::kPrinterFailed);
        }
    } else if (!WholeMode(mode)) {
        // A record from elsewhere is taken only whole.
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return Fail(cobol::kInvalid);
    }
    state_.settingsPrinter = printer;
    state_.settingsMode = std::move(mode);
    int result = cobol::kDone;
    // The open job's device can only take another mode of its own printer.
    if (state_.job != 0 && !state_.raw && state_.dc != nullptr &&
        SameName(printer, state_.printer)) {
        result = ResetOpenJob(state_.settingsMode);
    }
    Save();
    return result;
}

int CobolPrint::ResetOpenJob(const std::vector<unsigned char>& mode) {
    // The device takes a new mode only between pages; the next page starts
    // when there is something to put on it, so that a document ending here
    // gets no blank page.
    if (!state_.pageClosed) {
        if (::EndPage(state_.dc) <= 0) {
            return Fail(cobol::kDocumentFailed);
        }
        state_.pageClosed = true;
        state_.printedBeforeReset = state_.printedBeforeReset || state_.printedOnPage;
        state_.printedOnPage = false;
    }
    if (::ResetDCW(state_.dc, reinterpret_cast<const DEVMODEW*>(mode.data())) == nullptr) {
        return Fail(cobol::kGdiFailed);
    }
    // The font and the margins in cells are measured on the new page size.
    ReadDevice();
    if (!BuildFont()) {
        return Fail(cobol::kGdiFailed);
    }
    ApplyMargins();
    state_.pendingBreak = false;
    state_.lines.counter = 1;
    state_.lines.columns = 0;
    state_.x = state_.margins.left;
    state_.y = state_.margins.top;
    return cobol::kDone;
}

bool CobolPrint::ReopenPage() {
    if (!state_.pageClosed) {
        return true;
    }
    if (::StartPage(state_.dc) <= 0 || !SelectFontAndColour()) {
        return false;
    }
    state_.pageClosed = false;
    return true;
}

}  // namespace print
