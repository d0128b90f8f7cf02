// The rules that turn PPD facts into a description, and the description text.
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "json/json.h"
#include "print/cobol_codes.h"
#include "print/printer_info.h"

namespace print {

namespace {

util::JsonValue Utf8(const std::string& text) {
    return util::JsonValue(wxString::FromUTF8(text.data(), text.size()));
}

std::string WriteUtf8(const util::JsonValue& value) {
    const wxString text = util::JsonWriter::Write(value);
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

int CurrentDuplex(const std::string& value) {
    if (strcasecmp(value.c_str(), "DuplexNoTumble") == 0) {
        return 3;
    }
    return strcasecmp(value.c_str(), "DuplexTumble") == 0 ? 2 : 1;
}

}  // namespace

void ApplyPpdFacts(PrinterInfo& info, const PpdFacts* ppd) {
    if (ppd != nullptr) {
        info.copies = ppd->manualCopies == 0 ? 1 : 0;
        info.orientation = ppd->landscape != 0 ? 1 : 0;
        info.duplex = ppd->flipDuplex == 0 ? 1 : 0;
        info.color = ppd->colorDevice == 1 ? 1 : 0;
        if (ppd->cupsVersion) {
            // "1.4" is 140: the product of a binary fraction may fall just short.
            info.driver_version = static_cast<int>(
                std::floor(std::strtod(ppd->cupsVersion->c_str(), nullptr) * 100 + 1e-6));
        }
        if (ppd->defaultResolution) {
            info.quality =
                static_cast<int>(std::strtol(ppd->defaultResolution->c_str(), nullptr, 10));
        }
        if (ppd->defaultPageSize) {
            info.paperSize = paperToCobolValue(ppd->defaultPageSize->c_str());
        }
        if (ppd->defaultInputSlot) {
            info.curr_tray = trayToCobolValue(ppd->defaultInputSlot->c_str());
        }
        if (ppd->defaultDuplex) {
            info.curr_duplex = CurrentDuplex(*ppd->defaultDuplex);
        }
        if (ppd->defaultColorSpace) {
            info.curr_color = strcasecmp(ppd->defaultColorSpace->c_str(), "Gray") == 0 ? 0 : 1;
        }
    }
    info.curr_orientation = 1;
    info.collate = 0;
    info.curr_collate = 0;
}

namespace {

util::JsonValue FormsJSON(const std::vector<PaperForm>& forms) {
    util::JsonValue list = util::JsonValue::Array();
    for (const PaperForm& form : forms) {
        util::JsonValue entry = util::JsonValue::Object();
        entry.Set("name", Utf8(form.name));
        entry.Set("flags", form.flags);
        util::JsonValue& size = entry.Set("size", util::JsonValue::Object());
        size.Set("width", form.width);
        size.Set("height", form.height);
        util::JsonValue& area = entry.Set("imageableArea", util::JsonValue::Object());
        area.Set("left", form.left);
        area.Set("top", form.top);
        area.Set("right", form.right);
        area.Set("bottom", form.bottom);
        list.Append(std::move(entry));
    }
    return list;
}

}  // namespace

std::string toJSON(const PrinterInfos& infos, bool withResponse) {
    util::JsonValue printers = util::JsonValue::Array();
    for (const PrinterInfo& info : infos) {
        util::JsonValue p = util::JsonValue::Object();
        p.Set("name", Utf8(info.name));
        p.Set("port", Utf8(info.port));
        p.Set("driver", Utf8(info.driver));
        p.Set("driver_version", info.driver_version);
        p.Set("printer_number", info.printer_number);
        p.Set("is_default", info.is_default != 0 ? 1 : 0);
        p.Set("quality", info.quality);
        p.Set("copies", info.copies);
        p.Set("orientation", info.orientation);
        p.Set("duplex", info.duplex);
        p.Set("collate", info.collate);
        p.Set("color", info.color);
        util::JsonValue papers = util::JsonValue::Array();
        for (short code : info.papers) {
            if (code == 0) {
                break;
            }
            papers.Append(static_cast<int>(code));
        }
        p.Set("papers", std::move(papers));
        p.Set("paperSize", info.paperSize);
        p.Set("curr_tray", info.curr_tray);
        if (info.copies > 0) {
            p.Set("curr_copies", info.curr_copies);
        }
        if (info.orientation == 1) {
            p.Set("curr_orientation", info.curr_orientation);
        }
        if (info.duplex == 1) {
            p.Set("curr_duplex", info.curr_duplex);
        }
        if (info.collate == 1) {
            p.Set("curr_collate", info.curr_collate);
        }
        if (info.color == 1) {
            p.Set("curr_color", info.curr_color);
        }
        if (info.forms) {
            p.Set("formInfos", FormsJSON(*info.forms));
        }
        printers.Append(std::move(p));
    }
    util::JsonValue root = util::JsonValue::Object();
    if (withResponse) {
        root.Set("response", false);
    }
    root.Set("printers", std::move(printers));
    return WriteUtf8(root);
}

std::optional<std::string> quorixGetPrinter(const char* name) {
    std::optional<PrinterInfo> info = getPrinterInfo(name);
    if (!info) {
        return std::nullopt;
    }
    return toJSON(PrinterInfos{*info});
}

std::string EnumerationJSON(const std::vector<ListedPrinter>& printers) {
    util::JsonValue list = util::JsonValue::Array();
    for (const ListedPrinter& printer : printers) {
        util::JsonValue entry = util::JsonValue::Object();
        entry.Set("printer", wxString::FromUTF8(printer.name.c_str()));
        entry.Set("default", printer.isDefault ? 1 : 0);
        list.Append(std::move(entry));
    }
    return WriteUtf8(list);
}

unsigned long StatusOfState(const char* state) {
    if (state == nullptr) {
        return kStatusOther;
    }
    if (std::strcmp(state, "3") == 0) {
        return 0;
    }
    if (std::strcmp(state, "4") == 0) {
        return kStatusProcessing;
    }
    if (std::strcmp(state, "5") == 0) {
        return kStatusPaused;
    }
    return kStatusOther;
}

bool IsBindableState(const char* state) {
    return state != nullptr && (state[0] == '3' || state[0] == '4');
}

}  // namespace print
