// Printer discovery over the print system's destination list.
#include <cups/cups.h>
#include <strings.h>

#include <cstdlib>
#include <memory>

#include "print/cobol_codes.h"
#include "print/printer_info.h"

namespace print {

namespace {

// The destination list of the print system, freed with the object.
class Destinations {
  public:
    Destinations() : count_(cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_)) {}
    ~Destinations() { cupsFreeDests(count_, dests_); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
    cups_dest_t* begin() const { return dests_; }
    cups_dest_t* end() const { return dests_ + (count_ > 0 ? count_ : 0); }
    // Any instance of the name, ignoring case.
    cups_dest_t* Find(const char* name) const {
        return name == nullptr ? nullptr : cupsGetDest(name, nullptr, count_, dests_);
    }

  private:
    cups_dest_t* dests_ = nullptr;
    int count_;
};

std::string Option(const cups_dest_t& dest, const char* name) {
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value != nullptr ? value : "";
}

PrinterInfo Describe(const cups_dest_t& dest, int number) {
    PrinterInfo info;
    const std::optional<PpdFacts> ppd = ReadDestinationPpd(dest.name);
    info.name = dest.name;
    info.port = Option(dest, "device-uri");
    info.driver = Option(dest, "printer-make-and-model");
    info.printer_number = number;
    info.is_default = dest.is_default != 0 ? 1 : 0;
    ApplyPpdFacts(info, ppd ? &*ppd : nullptr);
    info.curr_copies = std::atoi(Option(dest, "copies").c_str());
    return info;
}

}  // namespace

std::string getDefaultPrinter() {
    Destinations dests;
    for (const cups_dest_t& dest : dests) {
        if (dest.is_default) {
            return dest.name;
        }
    }
    return std::string();
}

bool fillPrinterInfo(PrinterInfos& infos) {
    Destinations dests;
    int number = 0;
    for (const cups_dest_t& dest : dests) {
        infos.push_back(Describe(dest, ++number));
    }
    return true;
}

std::optional<PrinterInfo> getPrinterInfo(const char* name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    Destinations dests;
    const cups_dest_t* found = nullptr;
    int foundNumber = 0, number = 0;
    for (const cups_dest_t& dest : dests) {
        ++number;
        if (strcasecmp(dest.name, name) == 0) {
            found = &dest;
            foundNumber = number;
        }
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    return Describe(*found, foundNumber);
}

std::string quorixGetPrinters() {
    PrinterInfos infos;
    fillPrinterInfo(infos);
    return toJSON(infos);
}

std::string quorixEnumPrinters() {
    Destinations dests;
    std::vector<ListedPrinter> list;
    for (const cups_dest_t& dest : dests) {
        list.push_back({dest.name, dest.is_default != 0});
    }
    return EnumerationJSON(list);
}

bool getMedia(const char* printerName, const char*, std::vector<int>& trays,
              std::vector<int>& papers, std::vector<std::string>& trayNames) {
    if (printerName == nullptr || *printerName == '\0') {
        return false;
    }
    const std::optional<PpdFacts> ppd = ReadDestinationPpd(printerName);
    if (!ppd) {
        return false;
    }
    for (const std::string& size : ppd->pageSizes) {
        if (const int code = paperToCobolValue(size.c_str()); code > 0) {
            papers.push_back(code);
        }
    }
    for (const std::string& slot : ppd->inputSlots) {
        if (const int code = trayToCobolValue(slot.c_str()); code > 0) {
            trays.push_back(code);
            trayNames.push_back(slot);
        }
    }
    return true;
}

unsigned long getPrinterStatus(const char* name) {
    Destinations dests;
    const cups_dest_t* dest = dests.Find(name);
    if (dest == nullptr) {
        return kStatusUnknownPrinter;
    }
    return StatusOfState(cupsGetOption("printer-state", dest->num_options, dest->options));
}

}  // namespace print
