// PDF documents on Windows: the file is handed to the shell's "printto" verb
// with the printer's name, which runs whatever PDF viewer the user has
// registered for the type, and the viewer's process is waited for. That verb
// carries the file and the printer only: password, page range, copies, paper
// size, orientation, fit to page, duplex and tray stay the viewer's own
// settings (they are logged).
// winsock2.h first: windows.h must not bring the old socket header into a
// program that uses the new one.
#include <winsock2.h>
// COM and the shell's verbs, after the sockets' header.
#include <objbase.h>
#include <shellapi.h>
#include <wx/log.h>

#include <filesystem>
#include <string>

#include "logging/relay.h"
#include "print/pdf_print.h"

namespace print {
namespace {

// How long a viewer may take to hand the job to the spooler. Viewers that
// stay open after printing count as failed once it has passed: nothing
// tells that the job reached the spooler.
constexpr DWORD kViewerTimeoutMs = 120000;

std::wstring Wide(const char* utf8) {
    const std::string text = utf8 != nullptr ? utf8 : "";
    return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

// COM for the shell's verbs, on the calling thread while it lasts.
class ComScope {
  public:
    ComScope()
        : initialized_(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComScope() {
        if (initialized_) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool initialized_;
};

}  // namespace

int pdfPrint(const char* fileName, const char* password, const char* printerName,
             const char* pageRange, int paperSize, int copies, int landscape, bool fitToPage,
             int duplex, int tray) {
    const std::wstring file = Wide(fileName);
    const std::wstring printer = Wide(printerName);
    QX_LOG_DEBUG(
        "printto - opzioni lasciate al visualizzatore: pwd:%s, range:'%s', copies:%d, "
        "paperSize:%d, landscape:%d, fitToPage:%d, duplex:%d, tray:%d",
        password != nullptr && *password != '\0' ? "si" : "no",
        wxString::FromUTF8(pageRange != nullptr ? pageRange : ""), copies, paperSize, landscape,
        fitToPage ? 1 : 0, duplex, tray);
    // The printer's name is one quoted argument of the viewer's command line:
    // a quote inside it would end the argument and add others of the page's
    // choosing.
    if (file.empty() || printer.empty() || printer.find(L'"') != std::wstring::npos) {
        QX_LOG_ERROR("Stampa PDF: file o stampante non validi ('%s', '%s')", wxString(file),
                     wxString(printer));
        return -1;
    }
    const std::wstring parameters = L"\"" + printer + L"\"";
    ComScope com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"printto";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWMINNOACTIVE;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        QX_LOG_ERROR("Stampa PDF di '%s' su '%s' non avviata: errore Windows %lu", wxString(file),
                     wxString(printer), static_cast<unsigned long>(error));
        return error != 0 ? static_cast<int>(error) : -1;
    }
    if (info.hProcess == nullptr) {
        // Handed to a viewer already running (through DDE): the shell
        // accepted the job and no process of ours can say more.
        return 0;
    }
    int result = -1;
    const DWORD waited = WaitForSingleObject(info.hProcess, kViewerTimeoutMs);
    DWORD exitCode = 0;
    if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &exitCode) != 0) {
        result = static_cast<int>(exitCode);
    }
    CloseHandle(info.hProcess);
    if (result != 0) {
        QX_LOG_ERROR("Stampa PDF di '%s' su '%s' non riuscita (%s %d)", wxString(file),
                     wxString(printer),
                     waited == WAIT_OBJECT_0 ? "codice di uscita" : "nessuna risposta, attesa",
                     waited == WAIT_OBJECT_0 ? result : static_cast<int>(kViewerTimeoutMs / 1000));
    }
    return result;
}

}  // namespace print
