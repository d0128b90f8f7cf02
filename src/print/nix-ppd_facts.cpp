// The PPD reading of the discovery: the only user of the print system's PPD
// interface, which it marks deprecated though it is the one that describes
// these printers.
#include <cups/cups.h>
#include <unistd.h>

#include <cstring>

#include "print/printer_info.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace print {

namespace {

std::optional<std::string> Attribute(ppd_file_t* ppd, const char* name) {
    ppd_attr_t* attr = ppdFindAttr(ppd, name, nullptr);
    if (attr == nullptr || attr->value == nullptr) {
        return std::nullopt;
    }
    return std::string(attr->value);
}

}  // namespace

std::optional<PpdFacts> ReadPpdFile(const char* path) {
    ppd_file_t* ppd = ppdOpenFile(path);
    if (ppd == nullptr) {
        return std::nullopt;
    }
    PpdFacts facts;
    facts.cupsVersion = Attribute(ppd, "cupsVersion");
    facts.defaultPageSize = Attribute(ppd, "DefaultPageSize");
    facts.defaultInputSlot = Attribute(ppd, "DefaultInputSlot");
    facts.defaultColorSpace = Attribute(ppd, "DefaultColorSpace");
    facts.defaultResolution = Attribute(ppd, "DefaultResolution");
    facts.defaultDuplex = Attribute(ppd, "DefaultDuplex");
    facts.manualCopies = ppd->manual_copies;
    facts.landscape = ppd->landscape;
    facts.flipDuplex = ppd->flip_duplex;
    facts.colorDevice = ppd->color_device;
    for (int i = 0; i < ppd->num_sizes; ++i) {
        facts.pageSizes.emplace_back(ppd->sizes[i].name);
    }
    if (ppd_option_t* slots = ppdFindOption(ppd, "InputSlot")) {
        for (int i = 0; i < slots->num_choices; ++i) {
            facts.inputSlots.emplace_back(slots->choices[i].choice);
        }
    }
    ppdClose(ppd);
    return facts;
}

std::optional<PpdFacts> ReadDestinationPpd(const char* name) {
    char path[1024] = "";
    time_t modified = 0;
    if (cupsGetPPD3(CUPS_HTTP_DEFAULT, name, &modified, path, sizeof path) != HTTP_STATUS_OK) {
        return std::nullopt;
    }
    std::optional<PpdFacts> facts = ReadPpdFile(path);
    // The print system hands out a fresh temporary copy on every look-up.
    ::unlink(path);
    return facts;
}

}  // namespace print

#pragma GCC diagnostic pop
