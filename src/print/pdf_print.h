// PDF documents printed through the print system's lpr command, in the
// foreground (the print family waits for it) or on a background thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace print {

// The lpr argument vector: -P printer, page ranges when given, the copy count,
// landscape, fit to page, the sides (long edge for landscape, short edge
// otherwise) and the file. Each value is one argument: nothing a page sends
// is read by a shell.
std::vector<std::string> PdfPrintArguments(const std::string& fileName,
                                           const std::string& printerName,
                                           const std::string& pageRange, int copies, int landscape,
                                           bool fitToPage, int duplex);

// Runs lpr and waits for it. Returns its wait status (0: the job was queued),
// -1 when it could not be started. password, paperSize and tray are not used
// on this system.
int pdfPrint(const char* fileName, const char* password, const char* printerName,
             const char* pageRange, int paperSize, int copies, int landscape, bool fitToPage,
             int duplex, int tray);

// Tray notices of background prints: title, text and icon flag.
using TrayNotice = std::function<void(const std::string&, const std::string&, int)>;
inline constexpr int kNoticeInformation = 0x800;
inline constexpr int kNoticeError = 0x200;

// One background print of a PDF file.
class PrintThread {
  public:
    PrintThread(std::string printerName, std::string fileName, std::string password,
                std::string pageRange, int paperSize, int copies, int landscape, bool fitToPage,
                int duplex, int tray, TrayNotice notice = TrayNotice());
    // Deletes the file when removeFile is set.
    ~PrintThread();
    PrintThread(const PrintThread&) = delete;
    PrintThread& operator=(const PrintThread&) = delete;

    // Prints (with a notice before and after) and returns 0.
    int Entry();
    // Runs Entry on a detached thread that owns the object; false when no
    // thread could be started (the object is then destroyed).
    static bool Start(std::unique_ptr<PrintThread> thread);

    bool removeFile = false;

  private:
    void Notify(const std::string& text, int icon) const;

    std::string printerName_, fileName_, password_, pageRange_;
    int paperSize_, copies_, landscape_;
    bool fitToPage_;
    int duplex_, tray_;
    TrayNotice notice_;
};

}  // namespace print
