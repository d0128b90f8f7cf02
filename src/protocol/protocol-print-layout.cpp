// The print family's layout and drawing commands. This build draws nothing:
// each answers with the fixed result of the printer's call, so that the same
// page code runs against every build.

#include "logging/relay.h"
#include "print/printer.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "wtc/worker.h"

namespace print_family {

namespace {

// The current job when it names a slot that holds one.
print::Job* CurrentSlotJob(const Call& call, unsigned current) {
    return current >= 1 && current <= print::kSlotCount ? call.Printer().Slot(current - 1)
                                                        : nullptr;
}

}  // namespace

const char* GetMargins(const Call& call) {
    const unsigned current = call.LogCurrentJob();
    int units = 0, top = 0, left = 0, right = 0, bottom = 0;
    const int done = call.Printer().GetMargins(current, &units, &top, &left, &right, &bottom);
    call.KeepSpoolError(current);
    if (done == 0) {
        return call.Bool(false);
    }
    return MarginsAnswer(call, units, top, left, bottom, right);
}

const char* MarginsAnswer(const Call& call, int units, int top, int left, int bottom, int right) {
    return call.Text("{\"response\": {\"units\": " + std::to_string(units) +
                     ", \"top\": " + std::to_string(top) + ", \"left\": " + std::to_string(left) +
                     ", \"bottom\": " + std::to_string(bottom) +
                     ", \"right\": " + std::to_string(right) + "}}");
}

const char* SetMargins(const Call& call) {
    int top = 0, bottom = 0, left = 0, right = 0;
    unsigned short unitType = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetInteger(&top) || !r.GetInteger(&bottom) || !r.GetInteger(&left) ||
        !r.GetInteger(&right) || !r.GetInteger(&unitType)) {
        return call.Bool(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - top:%d, bottom:%d, left:%d, right:%d, unitType:%hu", top, bottom,
                 left, right, unitType);
    const int done = call.Printer().SetMargins(current, unitType, left, top, right, bottom);
    call.KeepSpoolError(current);
    return call.Bool(done != 0);
}

const char* GetPageLayout(const Call& call) {
    const unsigned current = call.LogCurrentJob();
    double rows = 0, columns = 0;
    const int done = call.Printer().GetPageLayout(current, &rows, &columns);
    call.KeepSpoolError(current);
    if (done == 0) {
        return call.ErrCode(call.Printer().GetSpoolError(current));
    }
    return call.Text(
        "{\"response\": {\"layout\": {\"rows\": " + std::to_string(static_cast<int>(rows)) +
        ", \"columns\": " + std::to_string(static_cast<int>(columns)) + "}}}");
}

const char* GraphDraw(const Call& call) {
    unsigned short type = 0, unitType = 0;
    unsigned startX = 0, startY = 0, endX = 0, endY = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetInteger(&type) || !r.GetInteger(&startX) || !r.GetInteger(&startY) ||
        !r.GetInteger(&endX) || !r.GetInteger(&endY) || !r.GetInteger(&unitType)) {
        return call.RetCode(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - type:%hu, startX:%u, startY:%u, endX:%u, endY:%u, unitType:%hu",
                 type, startX, startY, endX, endY, unitType);
    print::Job* job = CurrentSlotJob(call, current);
    if (job == nullptr) {
        return call.RetCode(false);
    }
    const int done = job->GraphDraw();
    call.KeepSpoolError(current);
    return call.RetCode(done != 0);
}

const char* GraphBrush(const Call& call) {
    unsigned short style = 0;
    unsigned color = 0;
    if (!call.reader.GetInteger(&style) || !call.reader.GetInteger(&color)) {
        return call.RetCode(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - stile:%hu, colore:%u", style, color);
    const int done = call.Printer().CreateBrush(current, style, color);
    call.KeepSpoolError(current);
    return call.RetCode(done != 0);
}

const char* GraphPen(const Call& call) {
    unsigned short style = 0, width = 0;
    unsigned color = 0;
    if (!call.reader.GetInteger(&style) || !call.reader.GetInteger(&width) ||
        !call.reader.GetInteger(&color)) {
        return call.RetCode(false);
    }
    QX_LOG_DEBUG("\tparametri - stile:%hu, spessore:%hu, colore:%u", style, width, color);
    const unsigned current = call.Printer().GetCurrentJob();
    const int done = call.Printer().CreatePen(current, style, width, color);
    call.KeepSpoolError(current);
    return call.RetCode(done != 0);
}

const char* MoveToPos(const Call& call) {
    unsigned startX = 0, startY = 0;
    unsigned short unitType = 0, shape = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetInteger(&startX) || !r.GetInteger(&startY) || !r.GetInteger(&unitType) ||
        !r.GetInteger(&shape)) {
        return call.RetCode(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - startX:%u, startY:%u, unitType:%hu, shape:%hu", startX, startY,
                 unitType, shape);
    print::Job* job = CurrentSlotJob(call, current);
    if (job == nullptr) {
        return call.RetCode(false);
    }
    const int done = job->MoveToPos();
    call.KeepSpoolError(current);
    return call.RetCode(done != 0);
}

const char* SetTextColor(const Call& call) {
    unsigned rgb = 0;
    if (!call.reader.GetInteger(&rgb)) {
        return call.RetCode(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - rgb:%u", rgb);
    print::Job* job = CurrentSlotJob(call, current);
    if (job == nullptr) {
        return call.RetCode(false);
    }
    const int done = job->SetTextColor();
    call.KeepSpoolError(current);
    return call.RetCode(done != 0);
}

const char* SetFont(const Call& call) {
    wxString fontName;
    unsigned fontSize = 0;
    unsigned char bold = 0, italic = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetString(&fontName, call.CodePage()) || !r.GetInteger(&fontSize) ||
        !r.GetInteger(&bold) || !r.GetInteger(&italic)) {
        return call.Bool(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - fontName:'%s', fontSize:%u, bold:%hhu, italic:%hhu", fontName,
                 fontSize, bold, italic);
    const int done = call.Printer().SetFont(current, Utf8(fontName), fontSize, bold, italic);
    call.KeepSpoolError(current);
    return call.Bool(done != 0);
}

const char* SetStdFont(const Call& call) {
    unsigned char stdFont = 0;
    if (!call.reader.GetInteger(&stdFont)) {
        return call.Bool(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - stdFont:%hhu", stdFont);
    const int done = call.Printer().SetStdFont(current, stdFont);
    call.KeepSpoolError(current);
    return call.Bool(done != 0);
}

const char* SetPageLines(const Call& call) {
    unsigned lines = 0;
    if (!call.reader.GetInteger(&lines)) {
        return call.RetCode(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - linee:%u", lines);
    const int done = call.Printer().SetLinesPerPage(current, lines);
    call.KeepSpoolError(current);
    return call.RetCode(done != 0);
}

const char* SetColumns(const Call& call) {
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
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG(
        "\tparametri - column:%u, start:%u, indent:%u, separation:%u, fontName:'%s', "
        "fontSize:%u, bold:%s, italic:%s, units:%hhu, alignment:%hhu, transp:%s",
        column, start, indent, separation, fontName, fontSize, bold ? "true" : "false",
        italic ? "true" : "false", units, alignment, transparent ? "true" : "false");
    const int done = call.Printer().SetPageColumn(current, column, start, indent, separation,
                                                  Utf8(fontName), fontSize, bold != 0, italic != 0,
                                                  units, alignment, transparent);
    call.KeepSpoolError(current);
    return call.RetCode(done >= 1);
}

const char* SetDataColumns(const Call& call) {
    unsigned position = 0;
    if (!call.reader.GetInteger(&position)) {
        return call.Bool(false);
    }
    const unsigned current = call.LogCurrentJob();
    QX_LOG_DEBUG("\tparametri - columns:%u", position);
    const int done = call.Printer().SetDataColumn(current, position);
    call.KeepSpoolError(current);
    return call.Bool(done != 0);
}

const char* ClearColumns(const Call& call) {
    const unsigned current = call.LogCurrentJob();
    const int done = call.Printer().ClearPageColumn(current);
    call.KeepSpoolError(current);
    return call.Bool(done != 0);
}

const char* ClearDataColumns(const Call& call) {
    const unsigned current = call.LogCurrentJob();
    const int done = call.Printer().ClearDataColumn(current);
    call.KeepSpoolError(current);
    return call.Bool(done != 0);
}

}  // namespace print_family
