// Printer discovery: the descriptions of the print system's destinations, as
// the pages receive them (paper and tray codes of the print runtime), their
// media lists, the default destination and a numeric printer status.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace print {

// A paper form of a printer, in thousandths of a millimetre.
struct PaperForm {
    std::string name;
    unsigned flags = 0;  // the spooler's FORM_ flags (user, built-in, printer)
    int width = 0, height = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // the imageable area
};

// The description of one printer. Strings are UTF-8, as the print system
// gives them.
struct PrinterInfo {
    std::string name;
    std::string port;    // "device-uri"
    std::string driver;  // "printer-make-and-model"
    int driver_version = 0;
    int printer_number = 0;  // 1-based position in the destination list
    int is_default = 0;
    int quality = 0;
    int copies = 0;
    int curr_copies = 0;
    int orientation = 0;
    int curr_orientation = 0;
    int duplex = 0;
    int curr_duplex = 0;
    int collate = 0;
    int curr_collate = 0;
    int color = 0;
    int curr_color = 0;
    std::array<short, 256> papers{9};  // zero-terminated paper codes
    int paperSize = 9;
    int curr_tray = 0;
    // The printer's paper forms, where the print system has them and they
    // were asked for (the description of one printer).
    std::optional<std::vector<PaperForm>> forms;
};

using PrinterInfos = std::vector<PrinterInfo>;

// What a description takes from a destination's PPD file.
struct PpdFacts {
    std::optional<std::string> cupsVersion, defaultPageSize, defaultInputSlot, defaultColorSpace,
        defaultResolution, defaultDuplex;
    int manualCopies = 0;
    int landscape = 0;
    int flipDuplex = 0;
    int colorDevice = 0;
    std::vector<std::string> pageSizes;   // in PPD order
    std::vector<std::string> inputSlots;  // choice keywords of "InputSlot"
};

// Reads the PPD file of a destination (fetched from the print system, its
// temporary copy removed again); nothing when there is none.
std::optional<PpdFacts> ReadDestinationPpd(const char* name);
// Reads a PPD file; nothing when it cannot be opened.
std::optional<PpdFacts> ReadPpdFile(const char* path);

// Fills the members that come from the PPD (ppd null: none does) and the fixed
// ones; the destination members are the caller's.
void ApplyPpdFacts(PrinterInfo& info, const PpdFacts* ppd);

// The description text of the records: {"printers": [...]}, written compactly
// as UTF-8. Members whose "curr_" value only makes sense with the ability are
// present only when the printer has it; "formInfos" when the record has its
// forms. withResponse adds the member "response": false beside "printers"
// (the Windows program's printer list).
std::string toJSON(const PrinterInfos& infos, bool withResponse = false);

// The name of the default destination; empty when there is none.
std::string getDefaultPrinter();
// One filled record per destination, in the print system's order.
bool fillPrinterInfo(PrinterInfos& infos);
// The destination whose name equals name ignoring case (the last of several
// instances); nothing when none does.
std::optional<PrinterInfo> getPrinterInfo(const char* name);

// The description of every destination.
std::string quorixGetPrinters();
// The description of one destination; nothing when none bears the name.
std::optional<std::string> quorixGetPrinter(const char* name);
// [{"printer": name, "default": 0 or 1}, ...] for every destination.
std::string quorixEnumPrinters();
// A destination of that list.
struct ListedPrinter {
    std::string name;
    bool isDefault = false;
};
// The text of that list.
std::string EnumerationJSON(const std::vector<ListedPrinter>& printers);

// Appends the printer's paper codes and its trays (codes and keywords, kept
// parallel; codes below 1 are left out). False when its PPD cannot be had.
// printerPort is not used.
bool getMedia(const char* printerName, const char* printerPort, std::vector<int>& trays,
              std::vector<int>& papers, std::vector<std::string>& trayNames);

// Status codes (the Windows spooler's flags) of a destination.
inline constexpr unsigned long kStatusUnknownPrinter = 8388608;
inline constexpr unsigned long kStatusProcessing = 0x4000;
inline constexpr unsigned long kStatusPaused = 1;
inline constexpr unsigned long kStatusOther = 0x1000;
// The code of a "printer-state" value (null: the destination has none).
unsigned long StatusOfState(const char* state);
// The status of the named destination (kStatusUnknownPrinter when none).
unsigned long getPrinterStatus(const char* name);
// Whether a destination in that "printer-state" can take jobs (idle or
// processing); a destination without a state cannot.
bool IsBindableState(const char* state);

}  // namespace print
