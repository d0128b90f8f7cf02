// The print family's font, colour and column commands as the Windows program
// answers them: the session's print engine sets the current job's font and
// text colour, says whether the printer copies bitmaps, and keeps the page
// and data columns that WRITE lays its lines out in.
#include <winsock2.h>
#include <wx/log.h>

#include "logging/relay.h"
#include "print/printer.h"
#include "print/win-cobol_print.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "wtc/worker.h"

namespace print_family {

namespace {

const char* TrueFalse(bool value) {
    return value ? "true" : "false";
}

}  // namespace

const char* EngineSetTextColor(const Call& call) {
    unsigned rgb = 0;
    if (!call.reader.GetInteger(&rgb)) {
        return call.RetCode(false);
    }
    LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - rgb:%u", rgb);
    // Without a current job the last spool error stays as it was.
    if (Engine(call).CurrentJob() == 0) {
        return call.RetCode(false);
    }
    unsigned previous = 0;
    const int done = Engine(call).SetTextColour(rgb, &previous);
    KeepEngineError(call);
    if (done > 0) {
        QX_LOG_DEBUG("\tcolore precedente:%u", previous);
    }
    return call.RetCode(done > 0);
}

const char* EngineSetFont(const Call& call) {
    wxString fontName;
    unsigned fontSize = 0;
    unsigned char bold = 0, italic = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetString(&fontName, call.CodePage()) || !r.GetInteger(&fontSize) ||
        !r.GetInteger(&bold) || !r.GetInteger(&italic)) {
        return call.Bool(false);
    }
    LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - fontName:'%s', fontSize:%u, bold:%hhu, italic:%hhu", fontName,
                 fontSize, bold, italic);
    const int done =
        Engine(call).SetFont(fontName.ToStdWstring(), fontSize, bold != 0, italic != 0);
    KeepEngineError(call);
    return call.Bool(done > 0);
}

const char* EngineGetCapabilities(const Call& call) {
    // The printer of the next document when none is open: the one SET
    // PRINTER chose, unless a preferred printer takes it.
    print::CobolPrint& engine = Engine(call);
    std::wstring printer;
    if (!engine.Preferred() && !call.Printer().GetName().empty()) {
        printer = wxString::FromUTF8(call.Printer().GetName()).ToStdWstring();
    }
    bool copiesBitmaps = false;
    const int done = engine.Capabilities(printer, &copiesBitmaps);
    return call.Text(std::string("{\"response\": {\"capabilities\": ") +
                     TrueFalse(done > 0 && copiesBitmaps) + "}}");
}

const char* EngineSetColumns(const Call& call) {
    unsigned column = 0, start = 0, indent = 0, separation = 0, fontSize = 0;
    wxString fontName;
    unsigned char bold = 0, italic = 0, units = 0, alignment = 0;
    bool transparent = false;
    util::BufferReader& r = call.reader;
    if (!r.GetInteger(&column) || !r.GetInteger(&start) || !r.GetInteger(&indent) ||
        !r.GetInteger(&separation) || !r.GetString(&fontName, call.CodePage()) ||
        !r.GetInteger(&fontSize) || !r.GetInteger(&bold) || !r.GetInteger(&italic) ||
        !r.GetInteger(&units) || !r.GetInteger(&alignment) || !r.GetBool(&transparent)) {
        return call.RetCode(false);
    }
    LogEngineJob(call);
    QX_LOG_DEBUG(
        "\tparametri - column:%u, start:%u, indent:%u, separation:%u, fontName:'%s', "
        "fontSize:%u, bold:%s, italic:%s, units:%hhu, alignment:%hhu, transp:%s",
        column, start, indent, separation, fontName, fontSize, TrueFalse(bold != 0),
        TrueFalse(italic != 0), units, alignment, TrueFalse(transparent));
    // The column's number is not needed: the columns are ordered by start.
    print::CobolPrint::PageColumnRequest request;
    request.start = start;
    request.indent = indent;
    request.separation = separation;
    request.face = fontName.ToStdWstring();
    request.points = fontSize;
    request.bold = bold != 0;
    request.italic = italic != 0;
    request.unit = units;
    request.alignment = alignment;
    request.transparent = transparent;
    const int done = Engine(call).AddPageColumn(request);
    KeepEngineError(call);
    return call.RetCode(done >= 1);
}

const char* EngineSetDataColumns(const Call& call) {
    unsigned position = 0;
    if (!call.reader.GetInteger(&position)) {
        return call.Bool(false);
    }
    LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - columns:%u", position);
    const int done = Engine(call).AddDataColumn(position);
    KeepEngineError(call);
    return call.Bool(done > 0);
}

const char* EngineClearColumns(const Call& call) {
    LogEngineJob(call);
    const int done = Engine(call).ClearPageColumns();
    KeepEngineError(call);
    return call.Bool(done > 0);
}

const char* EngineClearDataColumns(const Call& call) {
    LogEngineJob(call);
    const int done = Engine(call).ClearDataColumns();
    KeepEngineError(call);
    return call.Bool(done > 0);
}

}  // namespace print_family
