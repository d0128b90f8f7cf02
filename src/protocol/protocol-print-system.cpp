// The print family's commands about the print system itself: printer
// descriptions, media and status (the same on every build; the PDF commands
// are the platform's, in nix-/win-protocol-print-pdf.cpp).
#include <wx/log.h>

#include "json/json.h"
#include "logging/relay.h"
#include "print/printer.h"
#include "print/printer_cache.h"
#include "print/printer_info.h"
#include "protocol/answer_block.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "wtc/worker.h"

namespace print_family {

const char* GetPrinters(const Call& call) {
    const std::string text = call.worker->GetPrinters().Get();
    call.KeepLastSpoolErrNo();
    return call.Text(text);
}

const char* GetMedia(const Call& call) {
    wxString name, port;
    if (call.reader.GetString(&name, call.CodePage())) {
        call.reader.GetString(&port, call.CodePage());
    } else {
        name.clear();
    }
    QX_LOG_DEBUG("\tparametri - printerName:'%s', printerPort:'%s'", name, port);
    std::vector<int> trays, papers;
    std::vector<std::string> trayNames;
    const bool found =
        print::getMedia(Utf8(name).c_str(), Utf8(port).c_str(), trays, papers, trayNames);
    call.KeepLastSpoolErrNo();
    if (!found) {
        return call.Bool(false);
    }
    util::JsonValue lists = util::JsonValue::Object();
    util::JsonValue& trayCodes = lists.Set("trays", util::JsonValue::Array());
    for (int code : trays) {
        trayCodes.Append(code);
    }
    util::JsonValue& names = lists.Set("trayNames", util::JsonValue::Array());
    for (const std::string& trayName : trayNames) {
        names.Append(util::JsonValue(wxString::FromUTF8(trayName.c_str())));
    }
    util::JsonValue& paperCodes = lists.Set("papers", util::JsonValue::Array());
    for (int code : papers) {
        paperCodes.Append(code);
    }
    util::JsonValue answer = util::JsonValue::Object();
    answer.Set("response", std::move(lists));
    return answer_block::Json(answer, call.length);
}

const char* GetPrinterStatus(const Call& call) {
    wxString name;
    if (!call.reader.GetString(&name, call.CodePage())) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - printerName:'%s'", name);
    const unsigned long status = print::getPrinterStatus(Utf8(name).c_str());
    call.KeepLastSpoolErrNo();
    return call.Text("{\"response\": {\"printerStatus\": " + std::to_string(status) + "}}");
}

const char* ListPrinters(const Call& call) {
    return call.Text(print::quorixEnumPrinters());
}

const char* GetInfo(const Call& call) {
    wxString name;
    if (!call.reader.GetString(&name, call.CodePage())) {
        return call.Bool(false);
    }
    std::string printer = Utf8(name);
    if (printer.empty()) {
        printer = print::getDefaultPrinter();
    }
    const std::optional<std::string> text = print::quorixGetPrinter(printer.c_str());
    return text ? call.Text(*text) : call.Bool(false);
}

}  // namespace print_family
