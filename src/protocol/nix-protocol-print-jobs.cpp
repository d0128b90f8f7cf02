// The print family's job commands as the Linux program answers them: a
// job's lines with the spool file's line movements, CLOSE's page end for a
// PCL job, the status of a slot's job and RESET PRINTER.
#include "logging/relay.h"
#include "print/printer.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "wtc/worker.h"

namespace print_family {

namespace {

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

constexpr SubCommand kPlatformSubCommands[] = {
    {3, "CLOSE", Close},
    {4, "WRITE", Write},
    {22, "GET CURR JOB STATUS", GetCurrJobStatus},
    {33, "ADV PRINTER", AdvPrinter},
    {99, "RESET PRINTER", ResetPrinter},
};

}  // namespace

std::span<const SubCommand> PlatformSubCommands() {
    return kPlatformSubCommands;
}

void LogSubCommand(const char* name, const Call& call) {
    QX_LOG_DEBUG("PRINT|%s[%hu]", name, call.id);
}

}  // namespace print_family
