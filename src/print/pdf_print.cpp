// The background print of a PDF document, the same on every platform: tray
// notices around pdfPrint, and the file removed when asked.
#include <filesystem>
#include <system_error>
#include <thread>

#include "print/pdf_print.h"

namespace print {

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
        std::error_code ignored;
        std::filesystem::remove(
            std::filesystem::path(std::u8string(fileName_.begin(), fileName_.end())), ignored);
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
