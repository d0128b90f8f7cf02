// Installing or updating the client program before a command that names it:
// the server's package (a ZIP archive holding "inst_tarvo.bat") is fetched
// from the session's own server over https, unpacked into a fresh folder and
// its installer run there. A page can name any address and the archive any
// entry name, so neither is taken on trust.
// winsock2.h before windows.h, which the toolkit's headers bring.
#include <winsock2.h>
#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/string.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <filesystem>
#include <memory>

#include "http/client.h"
#include "logging/relay.h"
#include "protocol/tarvo-private.h"
#include "protocol/tarvo.h"
#include "protocol/update_address.h"
#include "win/win-os.h"
#include "wtc/desk.h"
#include "wtc/session.h"
#include "wtc/worker.h"

namespace {

constexpr char kProgressText[] =
    "E' in corso il download da parte di Quorix del componente richiesto.\n"
    "L'operazione potrebbe richiedere alcuni minuti.\n\nAttendere...";

// The progress window stays up while the package is fetched and unpacked,
// and goes on every way out.
class ProgressWindow {
  public:
    explicit ProgressWindow(wtc::Desk& desk) : desk_(desk) { desk_.ShowProgress(kProgressText); }
    ~ProgressWindow() { Close(); }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    void Close() {
        if (open_) {
            open_ = false;
            desk_.ShowProgress(wxString());
        }
    }

  private:
    wtc::Desk& desk_;
    bool open_ = true;
};

// True when an archive entry's name stays inside the folder it is unpacked
// into: no root, no drive or stream (":"), no ".." component.
bool SafeEntryName(const wxString& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.Find(':') != wxNOT_FOUND) {
        return false;
    }
    wxString rest = name;
    rest.Replace("\\", "/");
    while (!rest.empty()) {
        const wxString part = rest.BeforeFirst('/');
        if (part == "..") {
            return false;
        }
        rest = rest.AfterFirst('/');
    }
    return true;
}

// Recreates the archive's folders and files under folder; false for an
// unreadable archive or an entry that would land outside the folder (the
// rest is then not unpacked).
bool Unpack(const wxString& archive, const wxString& folder) {
    wxFFileInputStream file(archive);
    if (!file.IsOk()) {
        return false;
    }
    wxZipInputStream zip(file);
    if (!zip.IsOk()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path root(folder.ToStdWstring());
    if (!std::filesystem::create_directories(root, error) && error) {
        return false;
    }
    bool any = false;
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry != nullptr) {
        // The name as stored in the archive, before the toolkit tidies it.
        const wxString name = entry->GetInternalName();
        if (!SafeEntryName(name) || !SafeEntryName(entry->GetName(wxPATH_UNIX))) {
            QX_LOG_ERROR("TARVO: voce '%s' del pacchetto rifiutata", name);
            return false;
        }
        const std::filesystem::path target = root / std::filesystem::path(name.ToStdWstring());
        if (entry->IsDir()) {
            std::filesystem::create_directories(target, error);
            continue;
        }
        std::filesystem::create_directories(target.parent_path(), error);
        wxFFileOutputStream out(wxString(target.wstring()));
        if (!out.IsOk()) {
            return false;
        }
        out.Write(zip);
        // A damaged entry (its checksum) reads as an error, not as its end.
        if (zip.GetLastError() == wxSTREAM_READ_ERROR || !out.Close()) {
            return false;
        }
        any = true;
    }
    return any && zip.GetLastError() != wxSTREAM_READ_ERROR;
}

// Unpacks the package next to itself and runs its installer hidden, there,
// waiting for it: true when it started and its exit code is not negative.
bool InstallFrom(const wxString& package, ProgressWindow& progress) {
    wxFileName unpacked(package);
    unpacked.ClearExt();
    const wxString folder = unpacked.GetFullPath();
    if (!Unpack(package, folder)) {
        QX_LOG_ERROR("TARVO: pacchetto '%s' non valido", package);
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(folder.ToStdWstring()), error);
        return false;
    }
    const wxString installer = folder + "\\inst_tarvo.bat";
    if (!wxFileName::FileExists(installer)) {
        QX_LOG_ERROR("TARVO: il pacchetto non contiene inst_tarvo.bat");
        return false;
    }
    progress.Close();
    win::Execution execution;
    execution.show = SW_HIDE;
    execution.workDir = folder;
    execution.wait = true;
    execution.useShell = true;
    int exitCode = 0;
    unsigned long error = 0;
    if (!win::winExecute("\"" + installer + "\"", execution, &exitCode, &error)) {
        QX_LOG_ERROR("TARVO: avvio di '%s' non riuscito: %s", installer, win::winErrorText(error));
        return false;
    }
    return exitCode >= 0;
}

// Fetches the package and installs it; the downloaded file never stays.
bool Install(Worker* worker, const wxString& address) {
    const wxString package = win::winNewTempFile("quorix-tarvo", ".zip");
    if (package.empty()) {
        QX_LOG_ERROR("TARVO: impossibile creare il file temporaneo");
        return false;
    }
    wtc::Desk& desk = worker->GetDesk();
    bool installed = false;
    {
        ProgressWindow progress(desk);
        const bool downloaded =
            http::client::Get(address.utf8_str(), nullptr, package.mb_str(*wxConvFileName), {}, 0);
        if (downloaded) {
            installed = InstallFrom(package, progress);
        } else {
            QX_LOG_ERROR("TARVO: download di '%s' non riuscito", address);
            progress.Close();
            wtc::MessageBoxRequest box;
            box.message =
                wxString::FromUTF8("Durante il download di TARVO si è verificato un errore.");
            box.style = wxOK | wxICON_ERROR;
            box.stillWanted = [worker] { return worker->PageStillThere(); };
            desk.MessageBox(box);
        }
    }
    DeleteFileW(package.wc_str());
    return installed;
}

}  // namespace

bool tarvoCheckInstall(Worker* worker) {
    if (worker == nullptr) {
        return false;
    }
    wtc::Session::ClientProgram expected;
    wxString origin;
    worker->WithSession([&](http::Connection&, wtc::Session& session) {
        expected = session.GetClientProgram();
        origin = session.origin;
    });
    wxString folder, version;
    unsigned long installed = 0;
    if (!tarvoReadInfo(folder, version) || !version.ToULong(&installed)) {
        installed = 0;
    }
    if (installed == 0) {
        wtc::MessageBoxRequest question;
        question.message = "TARVO non presente, installare?";
        question.style = wxYES_NO | wxICON_QUESTION;
        question.stillWanted = [worker] { return worker->PageStillThere(); };
        if (worker->GetDesk().MessageBox(question) != wtc::kDeskYes) {
            return false;
        }
    }
    if (expected.expectedVersion <= 0 ||
        installed >= static_cast<unsigned long>(expected.expectedVersion)) {
        return true;
    }
    if (!ferloUpdateAddressAllowed(expected.downloadAddress, origin)) {
        QX_LOG_ERROR(
            "TARVO: installazione rifiutata: l'indirizzo '%s' non e' https sul server della "
            "sessione ('%s')",
            expected.downloadAddress, origin);
        return false;
    }
    return Install(worker, expected.downloadAddress);
}
