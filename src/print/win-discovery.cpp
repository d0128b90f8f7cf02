// Printer discovery over the Windows spooler's printer list (EnumPrinters).
// There is no PPD here: the abilities, papers and trays come from the
// driver's capabilities, the current values from the printer's default
// settings, and the description of one printer carries its paper forms.
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "print/printer_info.h"
#include "print/win-wide_text.h"

namespace print {

namespace {

// The print engine's media record: at most 13 paper sources and 1024 paper
// codes.
constexpr size_t kMediaTrays = 13;
constexpr size_t kMediaPapers = 1024;

// The local and connected printers at level 2 (name, port, driver, status,
// attributes), freed with the object.
class Printers {
  public:
    Printers() {
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD needed = 0;
        DWORD count = 0;
        ::EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
        buffer_.resize(needed);
        if (needed == 0 ||
            !::EnumPrintersW(flags, nullptr, 2, buffer_.data(), needed, &needed, &count)) {
            count = 0;
        }
        count_ = count;
    }
    const PRINTER_INFO_2W* begin() const {
        return reinterpret_cast<const PRINTER_INFO_2W*>(buffer_.data());
    }
    const PRINTER_INFO_2W* end() const { return begin() + count_; }

  private:
    std::vector<unsigned char> buffer_;
    DWORD count_ = 0;
};

std::wstring DefaultPrinter() {
    DWORD size = 0;
    ::GetDefaultPrinterW(nullptr, &size);
    std::vector<wchar_t> name(size + 1);
    if (size == 0 || !::GetDefaultPrinterW(name.data(), &size)) {
        return std::wstring();
    }
    return std::wstring(name.data());
}

bool SameName(const wchar_t* a, const wchar_t* b) {
    return a != nullptr && b != nullptr && ::lstrcmpiW(a, b) == 0;
}

// One capability list of the driver (DeviceCapabilities): count entries of
// size each; empty when the driver has none.
template <typename T>
std::vector<T> Capability(const std::wstring& name, const std::wstring& port, WORD which,
                          size_t size = 1) {
    const int count = ::DeviceCapabilitiesW(name.c_str(), port.c_str(), which, nullptr, nullptr);
    if (count <= 0) {
        return std::vector<T>();
    }
    std::vector<T> values(static_cast<size_t>(count) * size);
    if (::DeviceCapabilitiesW(name.c_str(), port.c_str(), which,
                              reinterpret_cast<LPWSTR>(values.data()), nullptr) <= 0) {
        return std::vector<T>();
    }
    return values;
}

// Whether the driver reports that ability (DeviceCapabilities answering 1).
bool Can(const std::wstring& name, const std::wstring& port, WORD which) {
    return ::DeviceCapabilitiesW(name.c_str(), port.c_str(), which, nullptr, nullptr) == 1;
}

// Copies, duplex, collate, colour and landscape from the driver's
// capabilities; the paper codes it reports; the current values from the
// printer's default settings record.
PrinterInfo Describe(const PRINTER_INFO_2W& printer, int number, const std::wstring& fallback) {
    PrinterInfo info;
    info.name = Utf8(printer.pPrinterName);
    info.port = Utf8(printer.pPortName);
    info.driver = Utf8(printer.pDriverName);
    info.printer_number = number;
    info.is_default = SameName(printer.pPrinterName, fallback.c_str()) ? 1 : 0;
    ApplyPpdFacts(info, nullptr);
    const std::wstring name = printer.pPrinterName != nullptr ? printer.pPrinterName : L"";
    const std::wstring port = printer.pPortName != nullptr ? printer.pPortName : L"";
    info.copies =
        ::DeviceCapabilitiesW(name.c_str(), port.c_str(), DC_COPIES, nullptr, nullptr) > 1 ? 1 : 0;
    info.duplex = Can(name, port, DC_DUPLEX) ? 1 : 0;
    info.collate = Can(name, port, DC_COLLATE) ? 1 : 0;
    info.color = Can(name, port, DC_COLORDEVICE) ? 1 : 0;
    // The angle of landscape printing; 0 when the driver has none.
    info.orientation =
        ::DeviceCapabilitiesW(name.c_str(), port.c_str(), DC_ORIENTATION, nullptr, nullptr) > 0 ? 1
                                                                                                : 0;
    info.papers.fill(0);
    size_t count = 0;
    for (const WORD code : Capability<WORD>(name, port, DC_PAPERS)) {
        // The last entry stays 0: the list's end.
        if (code > 0 && count + 1 < info.papers.size()) {
            info.papers[count++] = static_cast<short>(code);
        }
    }
    const DEVMODEW* settings = printer.pDevMode;
    if (settings != nullptr) {
        const DWORD fields = settings->dmFields;
        info.driver_version = settings->dmDriverVersion;
        if ((fields & DM_COPIES) != 0) {
            info.curr_copies = settings->dmCopies;
        }
        if ((fields & DM_ORIENTATION) != 0) {
            info.curr_orientation = settings->dmOrientation;
        }
        if ((fields & DM_DUPLEX) != 0) {
            info.curr_duplex = settings->dmDuplex;
        }
        if ((fields & DM_COLLATE) != 0) {
            info.curr_collate = settings->dmCollate;
        }
        // The pages' colour values: 0 monochrome, 1 colour.
        if ((fields & DM_COLOR) != 0) {
            info.curr_color = settings->dmColor == DMCOLOR_COLOR ? 1 : 0;
        }
        if ((fields & DM_PAPERSIZE) != 0) {
            info.paperSize = settings->dmPaperSize;
        }
        if ((fields & DM_DEFAULTSOURCE) != 0) {
            info.curr_tray = settings->dmDefaultSource;
        }
        if ((fields & DM_PRINTQUALITY) != 0 && settings->dmPrintQuality > 0) {
            info.quality = settings->dmPrintQuality;
        }
    }
    return info;
}

// The printer's paper forms; empty when the spooler gives none.
std::vector<PaperForm> PaperForms(const wchar_t* name) {
    std::vector<PaperForm> forms;
    HANDLE printer = nullptr;
    if (name == nullptr || !::OpenPrinterW(const_cast<wchar_t*>(name), &printer, nullptr)) {
        return forms;
    }
    DWORD needed = 0, count = 0;
    ::EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
    std::vector<unsigned char> buffer(needed);
    if (needed > 0 && ::EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) {
        const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i, ++form) {
            forms.push_back({Utf8(form->pName), static_cast<unsigned>(form->Flags),
                             static_cast<int>(form->Size.cx), static_cast<int>(form->Size.cy),
                             static_cast<int>(form->ImageableArea.left),
                             static_cast<int>(form->ImageableArea.top),
                             static_cast<int>(form->ImageableArea.right),
                             static_cast<int>(form->ImageableArea.bottom)});
        }
    }
    ::ClosePrinter(printer);
    return forms;
}

}  // namespace

std::string getDefaultPrinter() {
    return Utf8(DefaultPrinter().c_str());
}

bool fillPrinterInfo(PrinterInfos& infos) {
    const std::wstring fallback = DefaultPrinter();
    int number = 0;
    for (const PRINTER_INFO_2W& printer : Printers()) {
        infos.push_back(Describe(printer, ++number, fallback));
    }
    return true;
}

std::optional<PrinterInfo> getPrinterInfo(const char* name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    const std::wstring wanted = Wide(name);
    const std::wstring fallback = DefaultPrinter();
    std::optional<PrinterInfo> found;
    int number = 0;
    for (const PRINTER_INFO_2W& printer : Printers()) {
        ++number;
        if (SameName(printer.pPrinterName, wanted.c_str())) {
            found = Describe(printer, number, fallback);
            found->forms = PaperForms(printer.pPrinterName);
        }
    }
    return found;
}

std::string quorixGetPrinters() {
    PrinterInfos infos;
    fillPrinterInfo(infos);
    return toJSON(infos, true);
}

std::string quorixEnumPrinters() {
    const std::wstring fallback = DefaultPrinter();
    std::vector<ListedPrinter> list;
    for (const PRINTER_INFO_2W& printer : Printers()) {
        list.push_back(
            {Utf8(printer.pPrinterName), SameName(printer.pPrinterName, fallback.c_str())});
    }
    return EnumerationJSON(list);
}

bool getMedia(const char* printerName, const char* printerPort, std::vector<int>& trays,
              std::vector<int>& papers, std::vector<std::string>& trayNames) {
    if (printerName == nullptr || *printerName == '\0') {
        return false;
    }
    const std::wstring name = Wide(printerName);
    const std::wstring port = Wide(printerPort != nullptr ? printerPort : std::string());
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &printer, nullptr)) {
        return false;
    }
    ::ClosePrinter(printer);
    // The driver's paper and bin codes are the ones the pages use, as many
    // as the print engine's media record holds.
    for (const WORD code : Capability<WORD>(name, port, DC_PAPERS)) {
        if (code > 0 && papers.size() < kMediaPapers) {
            papers.push_back(code);
        }
    }
    const std::vector<WORD> bins = Capability<WORD>(name, port, DC_BINS);
    // Each bin name is 24 characters, not always terminated.
    const std::vector<wchar_t> names = Capability<wchar_t>(name, port, DC_BINNAMES, 24);
    for (size_t i = 0; i < bins.size() && trays.size() < kMediaTrays; ++i) {
        if (bins[i] == 0) {
            continue;
        }
        trays.push_back(bins[i]);
        std::wstring binName;
        if ((i + 1) * 24 <= names.size()) {
            const wchar_t* first = names.data() + i * 24;
            binName.assign(first, wcsnlen(first, 24));
        }
        trayNames.push_back(Utf8(binName.c_str()));
    }
    return true;
}

unsigned long getPrinterStatus(const char* name) {
    if (name == nullptr) {
        return kStatusUnknownPrinter;
    }
    const std::wstring wanted = Wide(name);
    for (const PRINTER_INFO_2W& printer : Printers()) {
        if (SameName(printer.pPrinterName, wanted.c_str())) {
            // The spooler's status flags are the codes the pages receive.
            return printer.Status;
        }
    }
    return kStatusUnknownPrinter;
}

}  // namespace print
