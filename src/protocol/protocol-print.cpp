// The print family's dispatch and the job commands alike on every build:
// opening jobs, choosing the destination and the job bookkeeping. Writing,
// advancing and closing a job are each build's own
// (nix-/win-protocol-print-jobs.cpp).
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

print::Job* CurrentSlotJob(const Call& call) {
    const unsigned current = call.Printer().GetCurrentJob();
    return current >= 1 && current <= print::kSlotCount ? call.Printer().Slot(current - 1)
                                                        : nullptr;
}

namespace {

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

// The sub-commands alike on every build; each build adds its own
// (PlatformSubCommands).
constexpr SubCommand kSubCommands[] = {
    {1, "GET PRINTERS", GetPrinters},
    {2, "OPEN", Open},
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
    {23, "GET MEDIA", GetMedia},
    {24, "GET PRINTER STATUS", GetPrinterStatus},
    {26, "PRINT PDF", PrintPdf},
    {27, "SET JOB STATUS", SetJobStatus},
    {28, "GET CAPABILITIES", GetCapabilities},
    {29, "SET COLUMNS", SetColumns},
    {30, "SET DATA COLUMNS", SetDataColumns},
    {31, "CLEAR COLUMNS", ClearColumns},
    {32, "CLEAR DATA COLUMNS", ClearDataColumns},
    {34, "PRINT LOCAL PDF", PrintLocalPdf},
    {35, "ENUM PRINTERS", ListPrinters},
    {36, "GET INFO", GetInfo},
};

}  // namespace

}  // namespace print_family

const char* wtcPrintHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    *length = 0;
    unsigned short number = 0;
    if (!reader.GetInteger(&number)) {
        number = 0;
    }
    const auto run = [&](const print_family::SubCommand& command) {
        const print_family::Call call{worker, reader, length, worker->GetId()};
        print_family::LogSubCommand(command.name, call);
        return command.run(call);
    };
    for (const print_family::SubCommand& command : print_family::PlatformSubCommands()) {
        if (command.number == number) {
            return run(command);
        }
    }
    for (const print_family::SubCommand& command : print_family::kSubCommands) {
        if (command.number == number) {
            return run(command);
        }
    }
    return nullptr;
}
