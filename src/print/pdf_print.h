// PDF documents printed in the foreground (the print family waits for it) or
// on a background thread: through the print system's lpr command on Linux,
// through the shell's "printto" verb (the user's PDF viewer) on Windows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace print {

// Linux: the lpr argument vector: -P printer, page ranges when given, the copy count,
// landscape, fit to page, the sides (long edge for landscape, short edge
// otherwise) and the file. Each value is one argument: nothing a page sends
// is read by a shell.
std::vector<std::string> PdfPrintArguments(const std::string& fileName,
                                           const std::string& printerName,
                                           const std::string& pageRange, int copies, int landscape,
                                           bool fitToPage, int duplex);

// Prints and waits. 0 when the job was handed over; otherwise lpr's wait
// status, or the viewer's exit code or the system's error (Windows); -1 when
// nothing could be started. Linux leaves password, paperSize and tray unused;
// Windows's verb carries only the file and the printer. Strings are UTF-8.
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
