// The print family's PDF commands: the document goes to the platform's PDF
// printing, from a temporary copy or from a local file.
#include <wx/log.h>

#include <algorithm>
#include <cstdint>

#include "logging/relay.h"
#include "print/pdf_print.h"
#include "protocol/fs-private.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "util/buffer_dump.h"

namespace print_family {

namespace {

// The optional fields after a PDF's file fields; reading stops at the first
// that is missing, the rest keep their defaults.
struct PdfOptions {
    int paperSize = -1;
    int copies = 1;
    int landscape = -1;
    int fitToPage = 1;
    int duplex = 0;
    wxString range;
    int tray = -1;
    wxString pwd;

    void Read(const Call& call) {
        util::BufferReader& r = call.reader;
        (void)(r.GetInteger(&paperSize) && r.GetInteger(&copies) && r.GetInteger(&landscape) &&
               r.GetInteger(&fitToPage) && r.GetInteger(&duplex) &&
               r.GetString(&range, call.CodePage()) && r.GetInteger(&tray) &&
               r.GetString(&pwd, call.CodePage()));
        QX_LOG_DEBUG(
            "\tparametri - paperSize:%d, copies:%d, landscape:%d, fitToPage:%d, duplex:%d, "
            "range:'%s', tray:%d, pwd:'%s'",
            paperSize, copies, landscape, fitToPage, duplex, range, tray, pwd);
    }

    int Print(const std::string& file, const wxString& printerName) const {
        return print::pdfPrint(file.c_str(), Utf8(pwd).c_str(), Utf8(printerName).c_str(),
                               Utf8(range).c_str(), paperSize, copies, landscape, fitToPage != 0,
                               duplex, tray);
    }
};

}  // namespace

const char* PrintPdf(const Call& call) {
    wxString printerName;
    wxMemoryBuffer data;
    // The document travels as a large string; its bytes are carried
    // unchanged (a PDF is not text), without the terminating zero.
    if (!call.reader.GetString(&printerName, call.CodePage()) ||
        !call.reader.GetLargeBuffer(&data)) {
        return call.Bool(false);
    }
    const size_t size = data.GetDataLen() > 0 ? data.GetDataLen() - 1 : 0;
    QX_LOG_DEBUG(
        "\tparametri - printerName:'%s', pdfBuffer:%s", printerName,
        util::wtcBufferToString(data.GetData(), static_cast<unsigned>(std::min<size_t>(size, 64))));
    const std::string path = _fsMakeTempPdf("pdf");
    if (path.empty()) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tfile pdf creato - fileName:'%s'", wxString::FromUTF8(path));
    bool written = false;
    const int fd = _fsCreatePart(path);
    if (fd >= 0) {
        if (_fsWriteAll(fd, static_cast<const char*>(data.GetData()), size)) {
            written = _fsFlushAndClose(fd);
        } else {
            _fsClose(fd);
        }
    }
    PdfOptions options;
    options.Read(call);
    const bool printed = written && options.Print(path, printerName) == 0;
    _fsRemoveFile(path);
    return call.Bool(printed);
}

const char* PrintLocalPdf(const Call& call) {
    wxString printerName, fileName;
    if (!call.reader.GetString(&printerName, call.CodePage()) ||
        !call.reader.GetString(&fileName, call.CodePage())) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - printerName:'%s', pdfFileName:'%s'", printerName, fileName);
    PdfOptions options;
    options.tray = 0;
    options.Read(call);
    const std::string file = Utf8(fileName);
    std::uint64_t fileSize = 0;
    if (file.empty() || !_fsRegularFile(file, &fileSize)) {
        return call.Bool(false);
    }
    return call.Bool(options.Print(file, printerName) == 0);
}

}  // namespace print_family
