// The print family's printer settings as the Windows program answers them:
// SET PRINTER writes its request into the chosen printer's device mode in
// the session's print engine (the next documents, or the next page of the
// current one, use it), and WIN SETUP lets the user choose the printer and
// its settings in the print dialog, which the desk shows on the user
// interface's thread.
#include <winsock2.h>
#include <wx/log.h>

#include "logging/relay.h"
#include "print/printer.h"
#include "print/printer_info.h"
#include "print/win-cobol_print.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "wtc/desk.h"
#include "wtc/worker.h"

namespace print_family {

namespace {

// Without a job open the session's printer becomes the chosen one, so that
// the next OPEN and the commands naming no printer go to it.
void BindSessionPrinter(const Call& call, const std::wstring& printer) {
    if (Engine(call).CurrentJob() == 0) {
        call.Printer().populatePrinterInfo(Utf8(wxString(printer)).c_str());
    }
}

}  // namespace

const char* EngineSetPrinter(const Call& call) {
    wxString name, title;
    print::PrinterRequest request;
    util::BufferReader& r = call.reader;
    if (!r.GetLargeString(&name, call.CodePage()) || !r.GetInteger(&request.copies) ||
        !r.GetInteger(&request.orientation) || !r.GetInteger(&request.quality) ||
        !r.GetInteger(&request.duplex) || !r.GetInteger(&request.collate) ||
        !r.GetInteger(&request.paperSize) || !r.GetInteger(&request.source) ||
        !r.GetInteger(&request.color) || !r.GetLargeString(&title, call.CodePage())) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG(
        "\tparametri - printername:'%s', copies:%hd, orientation:%hd, printQuality:%hd, "
        "duplex:%hd, collate:%hd, paperSize:%hd, source:%hd, color:%hd, title:'%s'",
        name, request.copies, request.orientation, request.quality, request.duplex, request.collate,
        request.paperSize, request.source, request.color, title);
    print::CobolPrint& engine = Engine(call);
    QX_LOG_DEBUG("\tjob di stampa corrente %hu", static_cast<unsigned short>(engine.CurrentJob()));
    // No name: the Windows default printer.
    const wxString printer = name.empty() ? wxString::FromUTF8(print::getDefaultPrinter()) : name;
    request.title = title.ToStdWstring();
    const int done = engine.ApplyPrinterSettings(printer.ToStdWstring(), request);
    if (done > 0) {
        BindSessionPrinter(call, printer.ToStdWstring());
    } else {
        QX_LOG_ERROR("impostazioni della stampante '%s' non applicate (%d), errore %d", printer,
                     done, engine.LastError());
    }
    KeepEngineError(call);
    return call.Bool(done > 0);
}

const char* EngineWinSetup(const Call& call) {
    unsigned char flag = 0;
    if (!call.reader.GetInteger(&flag)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - flag:%hhu", flag);
    print::CobolPrint& engine = Engine(call);
    wtc::PrintDialogRequest request;
    request.flags = flag;
    request.printer = !engine.SettingsPrinter().empty()
                          ? wxString(engine.SettingsPrinter())
                          : wxString::FromUTF8(call.Printer().GetName());
    wtc::PrintDialogChoice choice;
    if (call.worker->GetDesk().PrintDialog(request, choice) != 1 || choice.printer.empty()) {
        QX_LOG_DEBUG("\tfinestra di stampa annullata");
        return call.Bool(false);
    }
    const std::wstring printer = choice.printer.ToStdWstring();
    const int done = engine.ApplyChosenSettings(printer, std::move(choice.deviceMode));
    if (done > 0) {
        BindSessionPrinter(call, printer);
    }
    KeepEngineError(call);
    return call.Bool(done > 0);
}

}  // namespace print_family
