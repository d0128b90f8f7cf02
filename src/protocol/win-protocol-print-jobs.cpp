// The print family's job commands as the Windows program answers them,
// through the session's print engine: a job's fileId is the spooler's job
// number of its document; its lines move the way its line printer does (a
// line counter, channel stops, a CR only after characters), CLOSE advances
// the job by its line count first, the status of a job of the spooler by its
// number, and the printer that the next jobs prefer.
// Sub-command 99 does not exist here, and 22 always answers FALSE.
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <winsock2.h>
#include <wx/log.h>

#include "json/json.h"
#include "logging/relay.h"
#include "print/device_string.h"
#include "print/page_lines.h"
#include "print/printer.h"
#include "print/printer_info.h"
#include "print/spooler.h"
#include "print/win-cobol_print.h"
#include "protocol/answer_block.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "util/text_encoding.h"
#include "wtc/worker.h"

namespace print_family {

namespace {

// The name of the documents this family starts.
constexpr wchar_t kDocumentTitle[] = L"Documento";

// The worker's last spool error := the engine's last Windows error.
// The page position of the open job fileId (logging "individuato slot"),
// else null (logging "slot non valido").
print::PageLines* OpenJob(const Call& call, unsigned short fileId) {
    print::PageLines* lines = fileId != 0 ? Engine(call).Lines(fileId) : nullptr;
    if (lines == nullptr) {
        QX_LOG_DEBUG("\tslot non valido");
        return nullptr;
    }
    QX_LOG_DEBUG("\tindividuato slot - fileId:%hu", fileId);
    return lines;
}

// The page's bytes as text for a GDI page, in the session's encoding; bytes
// that do not convert are taken as Latin-1 rather than lost.
std::wstring PageText(const Call& call, const std::string& bytes) {
    wxString text;
    if (!util::WireToText(bytes.data(), bytes.size(), call.CodePage(), &text) && !bytes.empty()) {
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    }
    return text.ToStdWstring();
}

const char* Open(const Call& call) {
    bool raw = false;
    if (!call.reader.GetBool(&raw)) {
        return call.ErrCode(call.worker->GetLastSpoolError());
    }
    QX_LOG_DEBUG("\tparametri - raw:%s", raw ? "true" : "false");
    print::Printer& printer = call.Printer();
    print::CobolPrint& engine = Engine(call);
    // The preferred printer, else the one SET PRINTER chose, else the
    // Windows default.
    std::string name;
    if (!engine.Preferred() && !printer.GetName().empty()) {
        name = printer.GetName();
    }
    const int job =
        engine.StartDocument(raw, wxString::FromUTF8(name).ToStdWstring(), kDocumentTitle);
    KeepEngineError(call);
    if (job <= 0) {
        QX_LOG_ERROR("documento non avviato (%d), errore %d", job, engine.LastError());
        return call.ErrCode(call.worker->GetLastSpoolError());
    }
    return call.Text("{\"response\": {\"fileId\": " + std::to_string(job) + "}}");
}

const char* Close(const Call& call) {
    unsigned short fileId = 0;
    unsigned char lineFeeds = 0;
    if (!call.reader.GetInteger(&fileId) || !call.reader.GetInteger(&lineFeeds)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - fileId:%hu, lineFeed:%hhu", fileId, lineFeeds);
    if (OpenJob(call, fileId) == nullptr) {
        return call.Bool(false);
    }
    print::CobolPrint& engine = Engine(call);
    // The job advances its line count before it is closed.
    bool done = engine.Advance(fileId, lineFeeds) > 0;
    if (!done) {
        QX_LOG_ERROR("avanzamento di %hhu righe non riuscito", lineFeeds);
    }
    // A job the spooler refused is reported: the page must be able to tell
    // its user that nothing was printed.
    done = engine.EndDocument(fileId) > 0 && done;
    if (engine.Preferred() && engine.Preferred()->resetAfterJob) {
        engine.DropPreferred();
        call.Printer().ClearPreferred();
    }
    KeepEngineError(call);
    return call.Bool(done);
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
    print::PageLines* lines = OpenJob(call, fileId);
    if (lines == nullptr) {
        return call.Bool(false);
    }
    print::CobolPrint& engine = Engine(call);
    // The sender's terminating zero is not part of the line.
    const std::string bytes(static_cast<const char*>(text.GetData()), text.GetDataLen() - 1);
    const print::LineMoves moves = print::PlanLine(*lines, lineFeed);
    bool done = true;
    for (unsigned n : moves.before) {
        done = done && engine.Advance(fileId, static_cast<int>(n)) > 0;
    }
    const std::wstring wide = engine.IsRaw(fileId) ? std::wstring() : PageText(call, bytes);
    done = done && engine.WriteText(fileId, bytes, wide) > 0;
    if (moves.hasAfter) {
        done = done && engine.Advance(fileId, static_cast<int>(moves.after)) > 0;
    }
    KeepEngineError(call);
    return call.Bool(done);
}

const char* AdvPrinter(const Call& call) {
    unsigned short fileId = 0;
    short lineFeed = 0;
    if (!call.reader.GetInteger(&fileId) || !call.reader.GetInteger(&lineFeed)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - fileId:%hu, lineFeed:%hd", fileId, lineFeed);
    print::PageLines* lines = OpenJob(call, fileId);
    if (lines == nullptr) {
        return call.Bool(false);
    }
    const unsigned n = static_cast<unsigned>(lineFeed < 0 ? -lineFeed : lineFeed);
    if (n >= print::kPageBreak) {
        lines->counter = 1;
    } else {
        lines->counter += static_cast<int>(n);
    }
    const bool done = Engine(call).Advance(fileId, static_cast<int>(n)) > 0;
    KeepEngineError(call);
    return call.Bool(done);
}

const char* SetJob(const Call& call) {
    unsigned jobId = 0;
    if (!call.reader.GetInteger(&jobId)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - jobId:%u", jobId);
    const unsigned result = Engine(call).SelectJob(jobId);
    if (jobId == print::CobolPrint::kDeselect) {
        // Deselecting drops the printer settings too.
        call.Printer().SetJob_(print::kUnbindJob);
    }
    KeepEngineError(call);
    if (result == 0) {
        return call.Bool(false);
    }
    return call.Text("{\"response\": {\"jobId\": " + std::to_string(result) + "}}");
}

const char* GetJobStatus(const Call& call) {
    wxString device;
    unsigned jobId = 0;
    if (!call.reader.GetString(&device, call.CodePage()) || !call.reader.GetInteger(&jobId)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - deviceName:'%s', jobId:%u", device, jobId);
    print::CobolPrint& engine = Engine(call);
    QX_LOG_DEBUG("\tjob di stampa corrente %hu", static_cast<unsigned short>(engine.CurrentJob()));
    print::Printer& printer = call.Printer();
    if (jobId == 0) {
        jobId = engine.CurrentJob();
    }
    std::optional<print::SpooledJob> job;
    const std::string name = Utf8(device);
    if (name.empty() && jobId != 0 && engine.Lines(jobId) != nullptr) {
        // A job of this session: the engine knows its printer.
        print::SpooledJob status;
        if (engine.JobStatus(jobId, &status) > 0) {
            job = status;
        }
    } else if (jobId != 0) {
        // No name: the printer the session prints to, else the default one.
        const std::string printerName = !name.empty()                ? name
                                        : !printer.GetName().empty() ? printer.GetName()
                                                                     : print::getDefaultPrinter();
        if (!printerName.empty()) {
            job = print::FindSpooledJob(printerName, jobId);
        }
    }
    KeepEngineError(call);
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

const char* SetJobStatus(const Call& call) {
    wxString name;
    unsigned jobId = 0, status = 0;
    if (!call.reader.GetString(&name, call.CodePage()) || !call.reader.GetInteger(&jobId) ||
        !call.reader.GetInteger(&status)) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - printerName:'%s', jobId:%u, status:%u", name, jobId, status);
    print::CobolPrint& engine = Engine(call);
    if (jobId == 0) {
        jobId = engine.CurrentJob();
    }
    const int done = engine.SetJobStatus(name.ToStdWstring(), jobId, status);
    KeepEngineError(call);
    if (done <= 0) {
        QX_LOG_DEBUG("\tstato del job non cambiato (%d)", done);
        return call.Bool(false);
    }
    // The job's state after the command; a deleted job is no longer listed.
    std::string printerName = Utf8(name);
    if (printerName.empty()) {
        printerName = !call.Printer().GetName().empty() ? call.Printer().GetName()
                                                        : print::getDefaultPrinter();
    }
    const print::SpooledJob job =
        print::FindSpooledJob(printerName, jobId).value_or(print::SpooledJob{});
    util::JsonValue answer = util::JsonValue::Object();
    util::JsonValue& fields = answer.Set("response", util::JsonValue::Object());
    fields.Set("jobId", jobId);
    fields.Set("jobStatus", static_cast<unsigned>(job.status));
    fields.Set("jobPosition", job.position);
    fields.Set("totalPage", job.totalPages);
    fields.Set("printedPage", job.pagesPrinted);
    return answer_block::Json(answer, call.length);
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
    Engine(call).SetPreferred(device);
    printer.SetPreferred(std::move(device));
    return answer_block::Json(answer, call.length);
}

constexpr SubCommand kPlatformSubCommands[] = {
    {2, "OPEN", Open},
    {3, "CLOSE", Close},
    {4, "WRITE", Write},
    {5, "GET MARGINS", EngineGetMargins},
    {6, "SET MARGINS", EngineSetMargins},
    {7, "GET PAGE LAYOUT", EngineGetPageLayout},
    {8, "GET JOB STATUS", GetJobStatus},
    {9, "GRAPH DRAW", EngineGraphDraw},
    {10, "GRAPH BRUSH", EngineGraphBrush},
    {11, "GRAPH PEN", EngineGraphPen},
    {12, "PRINT BITMAP", EnginePrintBitmap},
    {13, "MOVE TO POS", EngineMoveToPos},
    {14, "SET TXT COLOR", EngineSetTextColor},
    {15, "SET FONT", EngineSetFont},
    {16, "SET STD FONT", EngineSetStdFont},
    {17, "SET PAGE LINES", EngineSetPageLines},
    {18, "SET PRINTER", EngineSetPrinter},
    {19, "WIN SETUP", EngineWinSetup},
    {20, "SET JOB", SetJob},
    {21, "GET SPOOL ERR", EngineGetSpoolErr},
    {22, "GET CURR JOB STATUS", GetCurrJobStatus},
    {27, "SET JOB STATUS", SetJobStatus},
    {28, "GET CAPABILITIES", EngineGetCapabilities},
    {29, "SET COLUMNS", EngineSetColumns},
    {30, "SET DATA COLUMNS", EngineSetDataColumns},
    {31, "CLEAR COLUMNS", EngineClearColumns},
    {32, "CLEAR DATA COLUMNS", EngineClearDataColumns},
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
