// The print family's dispatch and its job commands: opening, writing and
// closing jobs, choosing the destination and the job bookkeeping.
#include "protocol/protocol-print.h"

#include "logging/relay.h"
#include "print/printer.h"
#include "print/printer_cache.h"
#include "protocol/answer_block.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "wtc/worker.h"

namespace print_family {

print::Printer& Call::Printer() const {
    return worker->SessionPrinter();
}

int Call::CodePage() const {
    return worker->GetCodePage();
}

unsigned Call::LogCurrentJob() const {
    const unsigned current = Printer().GetCurrentJob();
    QX_LOG_DEBUG("\tjob di stampa corrente %hu", static_cast<unsigned short>(current));
    return current;
}

void Call::KeepSpoolError(unsigned jobId) const {
    worker->SetLastSpoolError(Printer().GetSpoolError(jobId));
}

void Call::KeepLastSpoolErrNo() const {
    worker->SetLastSpoolError(worker->GetLastSpoolErrNo().load());
}

const char* Call::Text(const std::string& text) const {
    return answer_block::Text(text, length);
}

const char* Call::Bool(bool value) const {
    return answer_block::Response(value, length);
}

const char* Call::ErrCode(int error) const {
    return Text("{\"response\": {\"errCode\": " + std::to_string(error) + "}}");
}

const char* Call::RetCode(bool value) const {
    if (value) {
        return Text("{\"response\": {\"retCode\": true}}");
    }
    return Text("{\"response\": {\"retCode\": false, \"errCode\": " +
                std::to_string(worker->GetLastSpoolError()) + "}}");
}

std::string Utf8(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

int OpenSlot(const Call& call, unsigned short fileId) {
    const unsigned short slot = static_cast<unsigned short>(fileId - 1);
    return slot < print::kSlotCount && call.Printer().Slot(slot) != nullptr ? slot : -1;
}

namespace {

// The current job when it names a slot that holds a job; otherwise null.
print::Job* CurrentSlotJob(const Call& call) {
    const unsigned current = call.Printer().GetCurrentJob();
    return current >= 1 && current <= print::kSlotCount ? call.Printer().Slot(current - 1)
                                                        : nullptr;
}

const char* Open(const Call& call) {
    bool raw = false;
    if (!call.reader.GetBool(&raw)) {
        return call.ErrCode(call.worker->GetLastSpoolError());
    }
    QX_LOG_DEBUG("\tparametri - raw:%s", raw ? "true" : "false");
    print::Printer& printer = call.Printer();
    unsigned slot = 0;
    while (slot < print::kSlotCount && printer.Slot(slot) != nullptr) {
        ++slot;
    }
    if (slot == print::kSlotCount) {
        QX_LOG_DEBUG("\tnessuno slot libero");
        call.KeepLastSpoolErrNo();
        return call.ErrCode(call.worker->GetLastSpoolError());
    }
    QX_LOG_DEBUG("\tindividuato slot - fileId:%hu", static_cast<unsigned short>(slot));
    std::unique_ptr<print::Job> job =
        raw || printer.GetCurrentJob() != 0 || !printer.HasPendingJob()
            ? printer.OpenPrinter_(raw, true)
            : printer.StartCurrentJob();
    call.KeepLastSpoolErrNo();
    if (!job) {
        return call.ErrCode(call.worker->GetLastSpoolError());
    }
    printer.SetSlot(slot, std::move(job));
    printer.SetCurrentJob(slot + 1);
    return call.Text("{\"response\": {\"fileId\": " + std::to_string(slot + 1) + "}}");
}

const char* Close(const Call& call) {
    unsigned short fileId = 0;
    unsigned char type = 0;
    if (!call.reader.GetInteger(&fileId) || !call.reader.GetInteger(&type)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - fileId:%hu, type:%hhu", fileId, type);
    const int slot = OpenSlot(call, fileId);
    if (slot < 0) {
        QX_LOG_DEBUG("\tslot non valido");
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tindividuato slot - fileId:%hu", static_cast<unsigned short>(slot));
    print::Printer& printer = call.Printer();
    std::unique_ptr<print::Job> job = printer.TakeSlot(static_cast<unsigned>(slot));
    // A job the print system refused is reported: the page must be able to
    // tell its user that nothing was printed.
    const bool submitted = job->ClosePrinter(type) > 0;
    job.reset();
    if (printer.GetCurrentJob() == fileId) {
        printer.SetCurrentJob(0);
    }
    call.KeepSpoolError(fileId);
    return call.Bool(submitted);
}

const char* Write(const Call& call) {
    unsigned short fileId = 0;
    short lineFeed = 0;
    wxMemoryBuffer text;
    if (!call.reader.GetInteger(&fileId) || !call.reader.GetInteger(&lineFeed) ||
        !call.reader.GetBuffer(&text)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - fileId:%hu, lineFeed:%hd", fileId, lineFeed);
    const int slot = OpenSlot(call, fileId);
    if (slot < 0 || text.GetDataLen() == 0) {
        QX_LOG_DEBUG("\tslot non valido");
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tindividuato slot - fileId:%hu", static_cast<unsigned short>(slot));
    // The sender's terminating zero is not part of the line.
    const int done = call.Printer()
                         .Slot(static_cast<unsigned>(slot))
                         ->DoPrint(lineFeed, static_cast<const char*>(text.GetData()),
                                   static_cast<unsigned>(text.GetDataLen() - 1));
    call.KeepSpoolError(fileId);
    return call.Bool(done != 0);
}

const char* SetPrinter(const Call& call) {
    wxString name, title;
    short copies = 0, orientation = 0, quality = 0, duplex = 0, collate = 0, paperSize = 0,
          source = 0, color = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetLargeString(&name, call.CodePage()) || !r.GetInteger(&copies) ||
        !r.GetInteger(&orientation) || !r.GetInteger(&quality) || !r.GetInteger(&duplex) ||
        !r.GetInteger(&collate) || !r.GetInteger(&paperSize) || !r.GetInteger(&source) ||
        !r.GetInteger(&color) || !r.GetLargeString(&title, call.CodePage())) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG(
        "\tparametri - printername:'%s', copies:%hd, orientation:%hd, printQuality:%hd, "
        "duplex:%hd, collate:%hd, paperSize:%hd, source:%hd, color:%hd, title:'%s'",
        name, copies, orientation, quality, duplex, collate, paperSize, source, color, title);
    const unsigned current = call.LogCurrentJob();
    if (current != 0 && CurrentSlotJob(call) == nullptr) {
        return call.Bool(false);
    }
    const int done =
        call.Printer().SetProperty(Utf8(name).c_str(), current, copies, orientation, quality,
                                   duplex, collate, paperSize, source, color, Utf8(title).c_str());
    call.KeepSpoolError(current);
    return call.Bool(done != 0);
}

const char* WinSetup(const Call& call) {
    unsigned char flag = 0;
    if (!call.reader.GetInteger(&flag)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - flag:%hhu", flag);
    const int done = call.Printer().SelectPrinter(flag);
    call.KeepSpoolError(call.Printer().GetCurrentJob());
    return call.Bool(done != 0);
}

const char* SetJob(const Call& call) {
    unsigned jobId = 0;
    if (!call.reader.GetInteger(&jobId)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - jobId:%u", jobId);
    print::Job* current = CurrentSlotJob(call);
    const unsigned result =
        jobId == 0 && current != nullptr ? current->GetId() : call.Printer().SetJob_(jobId);
    call.KeepSpoolError(call.Printer().GetCurrentJob());
    if (result == 0) {
        return call.Bool(false);
    }
    return call.Text("{\"response\": {\"jobId\": " + std::to_string(result) + "}}");
}

const char* GetSpoolErr(const Call& call) {
    const unsigned current = call.LogCurrentJob();
    return call.Text("{\"response\": {\"last_error\": " +
                     std::to_string(call.Printer().GetSpoolError(current)) + "}}");
}

const char* GetCurrJobStatus(const Call& call) {
    unsigned short fileId = 0;
    if (!call.reader.GetInteger(&fileId)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - fileId:%hu", fileId);
    const int slot = OpenSlot(call, fileId);
    if (slot < 0) {
        QX_LOG_DEBUG("\tslot non trovato");
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tindividuato slot - fileId:%hu", static_cast<unsigned short>(slot));
    int status = 0;
    unsigned position = 0, total = 0, printed = 0;
    const bool found = call.Printer()
                           .Slot(static_cast<unsigned>(slot))
                           ->GetCurrentJobStatus(&status, &position, &total, &printed);
    call.KeepSpoolError(fileId);
    if (!found) {
        return call.Bool(false);
    }
    return call.Text(
        "{\"response\": {\"jobStatus\": " + std::to_string(static_cast<unsigned>(status)) +
        ", \"jobPosition\": " + std::to_string(position) + ", \"totalPage\": " +
        std::to_string(total) + ", \"printedPage\": " + std::to_string(printed) + "}}");
}

const char* SetJobStatus(const Call& call) {
    wxString name;
    unsigned jobId = 0, status = 0;
    if (!call.reader.GetString(&name, call.CodePage()) || !call.reader.GetInteger(&jobId) ||
        !call.reader.GetInteger(&status)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - printerName:'%s', jobId:%u, status:%u", name, jobId, status);
    if (jobId == 0) {
        if (print::Job* current = CurrentSlotJob(call)) {
            jobId = current->GetId();
        }
    }
    // This build cannot change a job's state: the answer is always false.
    const int done = call.Printer().SetJobStatus(Utf8(name).c_str(), jobId, status);
    call.KeepSpoolError(call.Printer().GetCurrentJob());
    return call.Bool(done != 0);
}

const char* GetCapabilities(const Call& call) {
    return call.Text(std::string("{\"response\": {\"capabilities\": ") +
                     (call.Printer().GetCapabilites() != 0 ? "true" : "false") + "}}");
}

const char* AdvPrinter(const Call& call) {
    unsigned short fileId = 0;
    short lineFeed = 0;
    if (!call.reader.GetInteger(&fileId) || !call.reader.GetInteger(&lineFeed)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - fileId:%hu, lineFeed:%hd", fileId, lineFeed);
    const int slot = OpenSlot(call, fileId);
    if (slot < 0) {
        QX_LOG_DEBUG("\tslot non valido");
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tindividuato slot - fileId:%hu", static_cast<unsigned short>(slot));
    const int done = call.Printer().Slot(static_cast<unsigned>(slot))->AdvancePrint(lineFeed);
    call.KeepSpoolError(fileId);
    return call.Bool(done >= 1);
}

const char* ResetPrinter(const Call& call) {
    bool keep = false;
    if (!call.reader.GetBool(&keep)) {
        keep = false;
    }
    QX_LOG_DEBUG("\tparametri - keep_open_job:%s", keep ? "true" : "false");
    call.Printer().ResetPrinterInfo(keep);
    return call.Bool(true);
}

struct SubCommand {
    unsigned short number;
    const char* name;
    const char* (*run)(const Call&);
};

constexpr SubCommand kSubCommands[] = {
    {1, "GET PRINTERS", GetPrinters},
    {2, "OPEN", Open},
    {3, "CLOSE", Close},
    {4, "WRITE", Write},
    {5, "GET MARGINS", GetMargins},
    {6, "SET MARGINS", SetMargins},
    {7, "GET PAGE LAYOUT", GetPageLayout},
    {9, "GRAPH DRAW", GraphDraw},
    {10, "GRAPH BRUSH", GraphBrush},
    {11, "GRAPH PEN", GraphPen},
    {13, "MOVE TO POS", MoveToPos},
    {14, "SET TXT COLOR", SetTextColor},
    {15, "SET FONT", SetFont},
    {16, "SET STD FONT", SetStdFont},
    {17, "SET PAGE LINES", SetPageLines},
    {18, "SET PRINTER", SetPrinter},
    {19, "WIN SETUP", WinSetup},
    {20, "SET JOB", SetJob},
    {21, "GET SPOOL ERR", GetSpoolErr},
    {22, "GET CURR JOB STATUS", GetCurrJobStatus},
    {23, "GET MEDIA", GetMedia},
    {24, "GET PRINTER STATUS", GetPrinterStatus},
    {26, "PRINT PDF", PrintPdf},
    {27, "SET JOB STATUS", SetJobStatus},
    {28, "GET CAPABILITIES", GetCapabilities},
    {29, "SET COLUMNS", SetColumns},
    {30, "SET DATA COLUMNS", SetDataColumns},
    {31, "CLEAR COLUMNS", ClearColumns},
    {32, "CLEAR DATA COLUMNS", ClearDataColumns},
    {33, "ADV PRINTER", AdvPrinter},
    {34, "PRINT LOCAL PDF", PrintLocalPdf},
    {35, "ENUM PRINTERS", ListPrinters},
    {36, "GET INFO", GetInfo},
    {99, "RESET PRINTER", ResetPrinter},
};

}  // namespace

}  // namespace print_family

const char* wtcPrintHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    *length = 0;
    unsigned short number = 0;
    if (!reader.GetInteger(&number)) {
        number = 0;
    }
    for (const print_family::SubCommand& command : print_family::kSubCommands) {
        if (command.number == number) {
            const print_family::Call call{worker, reader, length, worker->GetId()};
            QX_LOG_DEBUG("PRINT|%s[%hu]", command.name, call.id);
            return command.run(call);
        }
    }
    return nullptr;
}
