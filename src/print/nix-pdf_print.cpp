#include "print/pdf_print.h"

#include <unistd.h>

#include <thread>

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

PrintThread::PrintThread(std::string printerName, std::string fileName, std::string password,
                         std::string pageRange, int paperSize, int copies, int landscape,
                         bool fitToPage, int duplex, int tray, TrayNotice notice)
    : printerName_(std::move(printerName)),
      fileName_(std::move(fileName)),
      password_(std::move(password)),
      pageRange_(std::move(pageRange)),
      paperSize_(paperSize),
      copies_(copies),
      landscape_(landscape),
      fitToPage_(fitToPage),
      duplex_(duplex),
      tray_(tray),
      notice_(std::move(notice)) {}

PrintThread::~PrintThread() {
    if (removeFile) {
        ::unlink(fileName_.c_str());
    }
}

void PrintThread::Notify(const std::string& text, int icon) const {
    if (notice_) {
        notice_("Quorix", text, icon);
    }
}

int PrintThread::Entry() {
    Notify("Stampa in corso su '" + printerName_ + "' del documento '" + fileName_ + "'",
           kNoticeInformation);
    const int result =
        pdfPrint(fileName_.c_str(), password_.c_str(), printerName_.c_str(), pageRange_.c_str(),
                 paperSize_, copies_, landscape_, fitToPage_, duplex_, tray_);
    if (result == 0) {
        Notify("Stampa di '" + fileName_ + "' completata con successo", kNoticeInformation);
    } else {
        Notify("Errore durante la stampa di '" + fileName_ + "'", kNoticeError);
    }
    return 0;
}

bool PrintThread::Start(std::unique_ptr<PrintThread> thread) {
    try {
        std::thread([job = std::shared_ptr<PrintThread>(std::move(thread))] {
            job->Entry();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace print
