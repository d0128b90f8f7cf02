// The print family's job commands as the Windows program answers them: a
// job's lines move the way its line printer does (a line counter, channel
// stops, a CR only after characters), CLOSE advances the job by its line
// count first, the status of a job of the spooler by its number, a bitmap
// for the page, and the printer that the next jobs prefer. Sub-command 99
// does not exist here, and 22 always answers FALSE.
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <io.h>
#include <winsock2.h>
#include <wx/log.h>

#include "json/json.h"
#include "logging/relay.h"
#include "print/device_string.h"
#include "print/printer.h"
#include "print/printer_info.h"
#include "print/spooler.h"
#include "protocol/answer_block.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "wtc/worker.h"

namespace print_family {

namespace {

// The job of a valid fileId (logging "individuato slot"), else null
// (logging "slot non valido").
print::Job* SlotJob(const Call& call, unsigned short fileId, int* slot) {
    *slot = OpenSlot(call, fileId);
    if (*slot < 0) {
        QX_LOG_DEBUG("\tslot non valido");
        return nullptr;
    }
    QX_LOG_DEBUG("\tindividuato slot - fileId:%hu", static_cast<unsigned short>(*slot));
    return call.Printer().Slot(static_cast<unsigned>(*slot));
}

const char* Close(const Call& call) {
    unsigned short fileId = 0;
    unsigned char lineFeeds = 0;
    if (!call.reader.GetInteger(&fileId) || !call.reader.GetInteger(&lineFeeds)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - fileId:%hu, lineFeed:%hhu", fileId, lineFeeds);
    int slot = -1;
    if (SlotJob(call, fileId, &slot) == nullptr) {
        return call.Bool(false);
    }
    print::Printer& printer = call.Printer();
    std::unique_ptr<print::Job> job = printer.TakeSlot(static_cast<unsigned>(slot));
    // A raw job advances its line count before it is closed; a PCL job
    // cannot move lines, and a count ends its page in the trailer instead.
    int type = lineFeeds;
    if (job->IsRaw()) {
        if (!job->Advance(lineFeeds)) {
            QX_LOG_ERROR("avanzamento di %hhu righe non riuscito", lineFeeds);
        }
        type = 0;
    }
    // A job the spooler refused is reported: the page must be able to tell
    // its user that nothing was printed.
    const bool submitted = job->ClosePrinter(type) > 0;
    job.reset();
    if (printer.GetCurrentJob() == fileId) {
        printer.SetCurrentJob(0);
    }
    if (printer.Preferred() && printer.Preferred()->resetAfterJob) {
        printer.ClearPreferred();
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
    if (text.GetDataLen() == 0) {
        QX_LOG_DEBUG("\tslot non valido");
        return call.Bool(false);
    }
    int slot = -1;
    print::Job* job = SlotJob(call, fileId, &slot);
    if (job == nullptr) {
        return call.Bool(false);
    }
    // The sender's terminating zero is not part of the line.
    const int done = job->WriteLine(lineFeed, static_cast<const char*>(text.GetData()),
                                    static_cast<unsigned>(text.GetDataLen() - 1));
    call.KeepSpoolError(fileId);
    return call.Bool(done != 0);
}

const char* AdvPrinter(const Call& call) {
    unsigned short fileId = 0;
    short lineFeed = 0;
    if (!call.reader.GetInteger(&fileId) || !call.reader.GetInteger(&lineFeed)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - fileId:%hu, lineFeed:%hd", fileId, lineFeed);
    int slot = -1;
    print::Job* job = SlotJob(call, fileId, &slot);
    if (job == nullptr) {
        return call.Bool(false);
    }
    const int done = job->Advance(lineFeed);
    call.KeepSpoolError(fileId);
    return call.Bool(done != 0);
}

const char* GetJobStatus(const Call& call) {
    wxString device;
    unsigned jobId = 0;
    if (!call.reader.GetString(&device, call.CodePage()) || !call.reader.GetInteger(&jobId)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - deviceName:'%s', jobId:%u", device, jobId);
    const unsigned current = call.LogCurrentJob();
    print::Printer& printer = call.Printer();
    if (jobId == 0) {
        if (print::Job* job = CurrentSlotJob(call)) {
            jobId = job->GetId();
        }
    }
    // No name: the printer the session prints to, else the default one.
    std::string name = Utf8(device);
    if (name.empty()) {
        name = !printer.GetName().empty() ? printer.GetName() : print::getDefaultPrinter();
    }
    const std::optional<print::SpooledJob> job =
        jobId != 0 && !name.empty() ? print::FindSpooledJob(name, jobId) : std::nullopt;
    call.KeepSpoolError(current);
    if (!job) {
        return call.Bool(false);
    }
    util::JsonValue status = util::JsonValue::Object();
    status.Set("jobId", jobId);
    status.Set("jobStatus", static_cast<unsigned>(job->status));
    status.Set("jobPosition", job->position);
    status.Set("totalPage", job->totalPages);
    status.Set("printedPage", job->pagesPrinted);
    util::JsonValue answer = util::JsonValue::Object();
    answer.Set("response", std::move(status));
    return answer_block::Json(answer, call.length);
}

// Writes the image to a new temporary file; its path, empty on failure.
std::string ImageFile(const wxMemoryBuffer& image) {
    const std::string path = print::CreateSpoolFile(std::string());
    if (path.empty()) {
        return path;
    }
    const int file = print::OpenSpoolFile(path);
    const unsigned size = static_cast<unsigned>(image.GetDataLen());
    const bool written =
        file >= 0 && ::_write(file, image.GetData(), size) == static_cast<int>(size);
    if (file >= 0) {
        ::_close(file);
    }
    if (!written) {
        ::DeleteFileW(wxString::FromUTF8(path).wc_str());
        return std::string();
    }
    return path;
}

const char* PrintBitmap(const Call& call) {
    wxMemoryBuffer image;
    unsigned column = 0, row = 0, width = 0, height = 0;
    unsigned short flags = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetBuffer(&image) || !r.GetInteger(&column) || !r.GetInteger(&row) ||
        !r.GetInteger(&width) || !r.GetInteger(&height) || !r.GetInteger(&flags)) {
        return call.RetCode(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - bitmap:%u byte, column:%u, row:%u, width:%u, height:%u, flags:%hu",
                 static_cast<unsigned>(image.GetDataLen()), column, row, width, height, flags);
    print::Job* job = CurrentSlotJob(call);
    if (job == nullptr || image.GetDataLen() == 0) {
        return call.RetCode(false);
    }
    const std::string path = ImageFile(image);
    if (path.empty()) {
        QX_LOG_ERROR("file temporaneo dell'immagine non creato");
        return call.RetCode(false);
    }
    QX_LOG_DEBUG("\tfile immagine creato - fileName:'%s'", path);
    const int done = job->PrintBitmap(path, column, row, width, height, flags);
    ::DeleteFileW(wxString::FromUTF8(path).wc_str());
    call.KeepSpoolError(current);
    return call.RetCode(done != 0);
}

const char* GetCurrJobStatus(const Call& call) {
    unsigned short fileId = 0;
    if (call.reader.GetInteger(&fileId)) {
        QX_LOG_DEBUG("\tparametri - fileId:%hu", fileId);
    }
    return call.Bool(false);
}

const char* PreferredPrinterSet(const Call& call) {
    wxString text;
    if (!call.reader.GetString(&text, call.CodePage())) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - printerName:'%s'", text);
    print::Printer& printer = call.Printer();
    print::DeviceString device = print::ParseDeviceString(Utf8(text));
    const wxString name = wxString::FromUTF8(device.printer);
    if (name.IsSameAs(print::kCurrentPrinter, false)) {
        device.printer =
            !printer.GetName().empty() ? printer.GetName() : print::getDefaultPrinter();
    } else if (name.IsSameAs(print::kWindowsDefaultPrinter, false)) {
        device.printer = print::getDefaultPrinter();
    }
    QX_LOG_DEBUG("\tstampante preferita:'%s', copie:%d, reset:%s", device.printer, device.copies,
                 device.resetAfterJob ? "true" : "false");
    util::JsonValue answer = util::JsonValue::Object();
    answer.Set("response", true);
    answer.Set("printer", device.printer.c_str());
    printer.SetPreferred(std::move(device));
    return answer_block::Json(answer, call.length);
}

constexpr SubCommand kPlatformSubCommands[] = {
    {3, "CLOSE", Close},
    {4, "WRITE", Write},
    {8, "GET JOB STATUS", GetJobStatus},
    {12, "PRINT BITMAP", PrintBitmap},
    {22, "GET CURR JOB STATUS", GetCurrJobStatus},
    {33, "ADV PRINTER", AdvPrinter},
    {37, "PREFERRED PRINTER SET", PreferredPrinterSet},
};

}  // namespace

std::span<const SubCommand> PlatformSubCommands() {
    return kPlatformSubCommands;
}

void LogSubCommand(const char* name, const Call& call) {
    QX_LOG_MESSAGE(wxString::FromUTF8("«b2 PRINT - %s» «5 [wrk:%p - id:%hu]»"), name,
                   static_cast<void*>(call.worker), call.id);
}

}  // namespace print_family
