// PDF documents on Linux: the print system's lpr command, with one argument
// per option.
#include "print/pdf_print.h"

#include "logging/relay.h"
#include "nix/nix-os.h"

namespace print {

std::vector<std::string> PdfPrintArguments(const std::string& fileName,
                                           const std::string& printerName,
                                           const std::string& pageRange, int copies, int landscape,
                                           bool fitToPage, int duplex) {
    std::vector<std::string> argv = {"lpr", "-P", printerName};
    if (!pageRange.empty()) {
        argv.insert(argv.end(), {"-o", "page-ranges=" + pageRange});
    }
    argv.insert(argv.end(), {"-#", std::to_string(copies)});
    if (landscape != 0) {
        argv.insert(argv.end(), {"-o", "landscape"});
    }
    if (fitToPage) {
        argv.insert(argv.end(), {"-o", "fit-to-page"});
    }
    if (duplex != 0) {
        argv.insert(argv.end(), {"-o", landscape != 0 ? "sides=two-sided-long-edge"
                                                      : "sides=two-sided-short-edge"});
    }
    // lpr has no end-of-options marker: a name that looks like an option is
    // made relative to the current folder.
    argv.push_back(!fileName.empty() && fileName[0] == '-' ? "./" + fileName : fileName);
    return argv;
}

int pdfPrint(const char* fileName, const char*, const char* printerName, const char* pageRange, int,
             int copies, int landscape, bool fitToPage, int duplex, int) {
    const std::vector<std::string> argv = PdfPrintArguments(
        fileName != nullptr ? fileName : "", printerName != nullptr ? printerName : "",
        pageRange != nullptr ? pageRange : "", copies, landscape, fitToPage, duplex);
    std::string output;
    const int status = nix::nixRunProgram(argv, &output);
    if (status != 0) {
        QX_LOG_ERROR("Stampa del PDF non riuscita (%d): %s", status, output);
    }
    return status;
}

}  // namespace print
