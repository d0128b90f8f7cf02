// The print family's graphics commands as the Windows program answers them:
// the current job's brush and pen, its rectangles and lines, moving its
// cursor, and images drawn on its page. Each answers RET-TRUE when the
// engine did it; without a current job the worker's last spool error is
// left as it was, otherwise it becomes the engine's.
// winsock2.h brings windows.h, after itself as the worker's socket headers
// need it.
#include <io.h>
#include <winsock2.h>
#include <wx/log.h>

#include "logging/relay.h"
#include "print/cobol_layout.h"
#include "print/printer.h"
#include "print/spooler.h"
#include "print/win-cobol_print.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "wtc/worker.h"

namespace print_family {

namespace {

// RET-TRUE for an engine result of 1 or more; the engine's last error
// becomes the worker's.
const char* EngineAnswer(const Call& call, int result) {
    call.worker->SetLastSpoolError(Engine(call).LastError());
    return call.RetCode(result > 0);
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

}  // namespace

const char* EngineGraphDraw(const Call& call) {
    unsigned short type = 0, unitType = 0;
    unsigned startX = 0, startY = 0, endX = 0, endY = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetInteger(&type) || !r.GetInteger(&startX) || !r.GetInteger(&startY) ||
        !r.GetInteger(&endX) || !r.GetInteger(&endY) || !r.GetInteger(&unitType)) {
        return call.RetCode(false);
    }
    const unsigned current = LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - type:%hu, startX:%u, startY:%u, endX:%u, endY:%u, unitType:%hu",
                 type, startX, startY, endX, endY, unitType);
    if (current == 0) {
        return call.RetCode(false);
    }
    return EngineAnswer(call, Engine(call).DrawShape(type, startX, startY, endX, endY, unitType));
}

const char* EngineGraphBrush(const Call& call) {
    unsigned short style = 0;
    unsigned color = 0;
    if (!call.reader.GetInteger(&style) || !call.reader.GetInteger(&color)) {
        return call.RetCode(false);
    }
    const unsigned current = LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - stile:%hu, colore:%u", style, color);
    if (current == 0) {
        return call.RetCode(false);
    }
    return EngineAnswer(call, Engine(call).SetBrush(style, color));
}

const char* EngineGraphPen(const Call& call) {
    unsigned short style = 0, width = 0;
    unsigned color = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetInteger(&style) || !r.GetInteger(&width) || !r.GetInteger(&color)) {
        return call.RetCode(false);
    }
    QX_LOG_DEBUG("\tparametri - stile:%hu, spessore:%hu, colore:%u", style, width, color);
    if (Engine(call).CurrentJob() == 0) {
        return call.RetCode(false);
    }
    return EngineAnswer(call, Engine(call).SetPen(style, width, color));
}

const char* EngineMoveToPos(const Call& call) {
    unsigned startX = 0, startY = 0;
    unsigned short unitType = 0, shape = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetInteger(&startX) || !r.GetInteger(&startY) || !r.GetInteger(&unitType) ||
        !r.GetInteger(&shape)) {
        return call.RetCode(false);
    }
    const unsigned current = LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - startX:%u, startY:%u, unitType:%hu, shape:%hu", startX, startY,
                 unitType, shape);
    if (current == 0) {
        return call.RetCode(false);
    }
    // The shape field has no meaning for a move: only the point counts.
    return EngineAnswer(call, Engine(call).MoveToPosition(startX, startY, unitType));
}

const char* EnginePrintBitmap(const Call& call) {
    wxMemoryBuffer image;
    unsigned column = 0, row = 0, width = 0, height = 0;
    unsigned short flags = 0;
    util::BufferReader& r = call.reader;
    if (!r.GetBuffer(&image) || !r.GetInteger(&column) || !r.GetInteger(&row) ||
        !r.GetInteger(&width) || !r.GetInteger(&height) || !r.GetInteger(&flags)) {
        return call.RetCode(false);
    }
    const unsigned current = LogEngineJob(call);
    QX_LOG_DEBUG("\tparametri - bitmap:%u byte, column:%u, row:%u, width:%u, height:%u, flags:%hu",
                 static_cast<unsigned>(image.GetDataLen()), column, row, width, height, flags);
    if (current == 0 || image.GetDataLen() == 0) {
        return call.RetCode(false);
    }
    const std::string path = ImageFile(image);
    if (path.empty()) {
        QX_LOG_ERROR("file temporaneo dell'immagine non creato");
        return call.RetCode(false);
    }
    QX_LOG_DEBUG("\tfile immagine creato - fileName:'%s'", path);
    const int result = Engine(call).PrintBitmap(wxString::FromUTF8(path).ToStdWstring(), column,
                                                row, width, height);
    // The image is read by now, or never will be.
    if (!::DeleteFileW(wxString::FromUTF8(path).wc_str())) {
        QX_LOG_ERROR("file temporaneo dell'immagine non rimosso - fileName:'%s'", path);
    }
    if (result <= 0) {
        QX_LOG_DEBUG("\timmagine non stampata (%d)", result);
    }
    return EngineAnswer(call, result);
}

}  // namespace print_family
