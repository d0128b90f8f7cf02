// The print family's layout commands as the Windows program answers them:
// the session's print engine keeps the margins, the standard font and the
// lines per page for the current job (or, without one, for the next
// document) and measures the page of the current job.
#include <winsock2.h>
#include <wx/log.h>

#include "logging/relay.h"
#include "print/cobol_layout.h"
#include "print/printer.h"
#include "print/win-cobol_print.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "wtc/worker.h"

namespace print_family {

print::CobolPrint& Engine(const Call& call) {
    return call.Printer().Engine();
}

unsigned LogEngineJob(const Call& call) {
    const unsigned current = Engine(call).CurrentJob();
    QX_LOG_DEBUG("\tjob di stampa corrente %hu", static_cast<unsigned short>(current));
    return current;
}

void KeepEngineError(const Call& call) {
    call.worker->SetLastSpoolError(Engine(call).LastError());
}

const char* EngineGetMargins(const Call& call) {
    LogEngineJob(call);
    const print::cobol::MarginRequest margins = Engine(call).GetMargins();
    KeepEngineError(call);
    return MarginsAnswer(call, margins.unit, margins.top, margins.left, margins.bottom,
                         margins.right);
}

const char* EngineSetMargins(const Call& call) {
    int top = 0, bottom = 0, left = 0, right = 0;
    unsigned short unitType = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetInteger(&top) || !r.GetInteger(&bottom) || !r.GetInteger(&left) ||
        !r.GetInteger(&right) || !r.GetInteger(&unitType)) {
        return call.Bool(false);
    }
    LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - top:%d, bottom:%d, left:%d, right:%d, unitType:%hu", top, bottom,
                 left, right, unitType);
    const int done = Engine(call).SetMargins({top, bottom, left, right, unitType});
    KeepEngineError(call);
    return call.Bool(done > 0);
}

const char* EngineGetPageLayout(const Call& call) {
    LogEngineJob(call);
    int rows = 0, columns = 0;
    const int done = Engine(call).PageLayout(&rows, &columns);
    KeepEngineError(call);
    if (done <= 0) {
        return call.ErrCode(call.worker->GetLastSpoolError());
    }
    return call.Text("{\"response\": {\"layout\": {\"rows\": " + std::to_string(rows) +
                     ", \"columns\": " + std::to_string(columns) + "}}}");
}

const char* EngineSetStdFont(const Call& call) {
    unsigned char stdFont = 0;
    if (!call.reader.GetInteger(&stdFont)) {
        return call.Bool(false);
    }
    LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - stdFont:%hhu", stdFont);
    const int done = Engine(call).SelectStdFont(stdFont);
    KeepEngineError(call);
    return call.Bool(done > 0);
}

const char* EngineSetPageLines(const Call& call) {
    unsigned lines = 0;
    if (!call.reader.GetInteger(&lines)) {
        return call.RetCode(false);
    }
    LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - linee:%u", lines);
    const int done = Engine(call).SetLinesPerPage(lines);
    KeepEngineError(call);
    return call.RetCode(done > 0);
}

const char* EngineGetSpoolErr(const Call& call) {
    LogEngineJob(call);
    return call.Text("{\"response\": {\"last_error\": " + std::to_string(Engine(call).LastError()) +
                     "}}");
}

}  // namespace print_family
