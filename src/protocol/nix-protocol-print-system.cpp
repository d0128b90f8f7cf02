// The print family's commands about the print system itself: printer
// descriptions, media, status, and PDF documents handed to it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "json/json.h"
#include "logging/relay.h"
#include "print/pdf_print.h"
#include "print/printer.h"
#include "print/printer_cache.h"
#include "print/printer_info.h"
#include "protocol/answer_block.h"
#include "protocol/print-private.h"
#include "util/buffer.h"
#include "util/buffer_dump.h"
#include "wtc/worker.h"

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

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

const char* GetPrinters(const Call& call) {
    const std::string text = call.worker->GetPrinters().Get();
    call.KeepLastSpoolErrNo();
    return call.Text(text);
}

const char* GetMedia(const Call& call) {
    wxString name, port;
    if (call.reader.GetString(&name, call.CodePage())) {
        call.reader.GetString(&port, call.CodePage());
    } else {
        name.clear();
    }
    QX_LOG_DEBUG("\tparametri - printerName:'%s', printerPort:'%s'", name, port);
    std::vector<int> trays, papers;
    std::vector<std::string> trayNames;
    const bool found =
        print::getMedia(Utf8(name).c_str(), Utf8(port).c_str(), trays, papers, trayNames);
    call.KeepLastSpoolErrNo();
    if (!found) {
        return call.Bool(false);
    }
    util::JsonValue lists = util::JsonValue::Object();
    util::JsonValue& trayCodes = lists.Set("trays", util::JsonValue::Array());
    for (int code : trays) {
        trayCodes.Append(code);
    }
    util::JsonValue& names = lists.Set("trayNames", util::JsonValue::Array());
    for (const std::string& trayName : trayNames) {
        names.Append(util::JsonValue(wxString::FromUTF8(trayName.c_str())));
    }
    util::JsonValue& paperCodes = lists.Set("papers", util::JsonValue::Array());
    for (int code : papers) {
        paperCodes.Append(code);
    }
    util::JsonValue answer = util::JsonValue::Object();
    answer.Set("response", std::move(lists));
    return answer_block::Json(answer, call.length);
}

const char* GetPrinterStatus(const Call& call) {
    wxString name;
    if (!call.reader.GetString(&name, call.CodePage())) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tparametri - printerName:'%s'", name);
    const unsigned long status = print::getPrinterStatus(Utf8(name).c_str());
    call.KeepLastSpoolErrNo();
    return call.Text("{\"response\": {\"printerStatus\": " + std::to_string(status) + "}}");
}

const char* EnumPrinters(const Call& call) {
    return call.Text(print::quorixEnumPrinters());
}

const char* GetInfo(const Call& call) {
    wxString name;
    if (!call.reader.GetString(&name, call.CodePage())) {
        return call.Bool(false);
    }
    std::string printer = Utf8(name);
    if (printer.empty()) {
        printer = print::getDefaultPrinter();
    }
    const std::optional<std::string> text = print::quorixGetPrinter(printer.c_str());
    return text ? call.Text(*text) : call.Bool(false);
}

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
    std::error_code error;
    std::string path = (std::filesystem::temp_directory_path(error) / "pdfXXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        return call.Bool(false);
    }
    QX_LOG_DEBUG("\tfile pdf creato - fileName:'%s'", path);
    const bool written = WriteAll(fd, static_cast<const char*>(data.GetData()), size);
    ::close(fd);
    PdfOptions options;
    options.Read(call);
    const bool printed = written && options.Print(path, printerName) == 0;
    QX_LOG_DEBUG("PDF temp file: %s", path);
    ::unlink(path.c_str());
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
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        return call.Bool(false);
    }
    return call.Bool(options.Print(file, printerName) == 0);
}

}  // namespace print_family
