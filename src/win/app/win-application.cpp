#include "win/app/win-application.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "http/libraries.h"
#include "logging/relay.h"
#include "portability/program_folder.h"
#include "protocol/families.h"
#include "service/instance.h"
#include "trust/certificate.h"
#include "trust/win-firefox_trust.h"
#include "ui/agent_setup.h"
#include "ui/app/message_dialog.h"
#include "win/app/win-task_bar_icon.h"
#include "win/win-autostart.h"
#include "win/win-log_file.h"
#include "win/win-root_store.h"
#include "win/win-signature.h"

namespace win {

bool WinApplication::OnInit() {
    // Records go to the log file, never to the toolkit's message boxes.
    delete wxLog::SetActiveTarget(new LogFile(LogFile::PathIn(portability::ProgramFolder())));
    http::InitializeLibraries();
    wxImage::AddHandler(new wxPNGHandler);
    settings_.Read();

    std::vector<wxString> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    if (!RunOptions(ui::ParseCommandLine(arguments, false))) {
        // A maintenance option ends the program here; OnRun reports how it
        // went as the exit status.
        startUpEnded_ = true;
        return true;
    }
    if (!sessionLock_.Take()) {
        ui::ShowMessageBox(wxString::FromUTF8("Quorix risulta essere già in esecuzione."),
                           wxOK | wxICON_WARNING);
        return false;
    }
    listening_ = StartServers();
    if (!listening_) {
        wxLogError("Impossibile avviare i server sulle porte %u e %u",
                   static_cast<unsigned>(settings_.PlainPort()),
                   static_cast<unsigned>(settings_.TlsPort()));
        return false;
    }
    // Never shown: it keeps the main loop alive while no dialog is open.
    mainFrame_ = new wxFrame(nullptr, wxID_ANY, "Quorix");
    SetTopWindow(mainFrame_);
    // Other users' agents may hold the instance file's lock for a while:
    // registration must not stall start-up.
    registration_ = std::thread([this] { agent_->RegisterInstance(); });
    taskBarIcon_ = std::make_unique<WinTaskBarIcon>(*agent_, [this] { RequestExit(); });
    agent_->LoadPrinters();
    StartExitTimer();
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        CheckExit();
        event.Skip();
    });
    return true;
}

bool WinApplication::StartServers() {
    util::CertificateSet certificates;
    const std::string certificateFolder = util::UserFolders::FromEnvironment().CertificateFolder();
    if (!util::EnsureCertificates(certificateFolder, std::time(nullptr), &certificates)) {
        wxLogError("Impossibile preparare il certificato del server");
    }
    OpenDesk();
    Bind(wxEVT_QUERY_END_SESSION, [](wxCloseEvent& event) { event.Veto(false); });
    Bind(wxEVT_END_SESSION, [this](wxCloseEvent&) { RequestExit(); });

    wtc::AgentSetup setup = ui::MakeAgentSetup(
        settings_, desk_, [this] { RequestExit(); }, certificateFolder);
    // The agent's own update is started only when Windows trusts its
    // signature.
    setup.trustDownloadedProgram = winSignatureTrusted;
    agent_ = std::make_unique<wtc::Agent>(std::move(setup));
    wtcRegisterFamilies(agent_->Families());
    const bool listening = agent_->StartListening("127.0.0.1", settings_.PlainPort(),
                                                  settings_.TlsPort(), certificates.serverPem);
    OPENSSL_cleanse(certificates.serverPem.data(), certificates.serverPem.size());
    if (!listening) {
        agent_->StopListening();
    }
    return listening;
}

bool WinApplication::RunOptions(const ui::CommandLine& line) {
    const wxString program = wxStandardPaths::Get().GetExecutablePath();
    for (ui::Option option : line.options) {
        switch (option) {
            case ui::Option::AutoStartOn:
                if (!SetAutoStartValue(true, program)) {
                    ReportFailure("Impossibile inserire Quorix in avvio automatico");
                }
                InstallCertificate();
                break;
            case ui::Option::AutoStartOff:
                if (!SetAutoStartValue(false, program)) {
                    ReportFailure("Impossibile rimuovere Quorix dall'avvio automatico");
                }
                break;
            case ui::Option::InstallCa:
            case ui::Option::InstallCaExit:
                InstallCertificate();
                break;
            case ui::Option::InstallCaFirefox:
                InstallFirefoxCertificate();
                break;
            case ui::Option::RestartAll:
            case ui::Option::StopAll:
            case ui::Option::Exit:
                break;
        }
    }
    return !line.endsStartUp;
}

void WinApplication::InstallCertificate() {
    if (!util::CertificateInstallAllowed(std::getenv("QUORIX_INSTCERT"))) {
        return;
    }
    wxLogMessage("Avvio installazione del certificato");
    util::CertificateSet certificates;
    if (!util::EnsureCertificates(util::UserFolders::FromEnvironment().CertificateFolder(),
                                  std::time(nullptr), &certificates)) {
        ReportFailure("Impossibile recuperare il certificato della CA");
        return;
    }
    OPENSSL_cleanse(certificates.serverPem.data(), certificates.serverPem.size());
    wxString failure;
    if (!AddToRootStore(certificates.caPem, &failure)) {
        ReportFailure("Errore durante l'installazione del certificato per Windows: " + failure);
    }
    InstallFirefoxCertificate();
}

void WinApplication::InstallFirefoxCertificate() {
    wxString appData;
    if (!wxGetEnv("APPDATA", &appData) || appData.empty()) {
        return;  // no roaming profile folder: no Firefox profiles either
    }
    const std::string certificateFolder = util::UserFolders::FromEnvironment().CertificateFolder();
    util::CertificateSet certificates;
    if (!util::EnsureCertificates(certificateFolder, std::time(nullptr), &certificates)) {
        ReportFailure("Impossibile recuperare il certificato della CA");
        return;
    }
    OPENSSL_cleanse(certificates.serverPem.data(), certificates.serverPem.size());
    const util::FirefoxTrust trust = util::TrustCaInFirefox(
        certificateFolder + "\\" + util::kCaFileName,
        std::string((appData + "\\Mozilla\\Firefox").utf8_str()),
        std::string((portability::ProgramFolder() + "\\certutil.exe").utf8_str()));
    if (trust.certutilMissing) {
        ReportFailure(wxString::FromUTF8(
            "L'installazione del certificato richiede che sia installato il programma "
            "'certutil' di Mozilla (TM).\nVerificare la corretta installazione di Quorix."));
    }
    for (const std::string& profile : trust.failed) {
        wxLogError("certutil non ha aggiornato il profilo di Firefox %s",
                   wxString::FromUTF8(profile));
    }
    if (!trust.failed.empty()) {
        ReportFailure(
            wxString::FromUTF8("L'installazione del certificato in Firefox è fallita.\n"
                               "Potrebbe essere necessario chiudere Firefox e "
                               "rieseguire la registrazione del certificato."));
    }
}

void WinApplication::ReportFailure(const wxString& text) {
    optionFailed_ = true;
    wxLogError("%s", text);
    std::fprintf(stderr, "quorix: %s\n", static_cast<const char*>(text.utf8_str()));
}

int WinApplication::OnRun() {
    if (startUpEnded_) {
        return optionFailed_ ? 1 : 0;
    }
    return wxApp::OnRun();
}

int WinApplication::OnExit() {
    taskBarIcon_.reset();
    // Nobody answers questions any more: threads waiting for one get the
    // cancel value, so stopping the servers can join their connections.
    if (desk_) {
        desk_->Calls().CloseAll();
    }
    if (registration_.joinable()) {
        registration_.join();
    }
    if (listening_) {
        agent_->UnregisterInstance();
    }
    if (agent_) {
        agent_->StopListening();
    }
    // What the stopped threads logged last has not been handed on yet.
    logging::FlushQueued();
    if (listening_ && !settings_.Write()) {
        wxLogError("Impossibile salvare le impostazioni");
    }
    settings_.Close();
    return wxApp::OnExit();
}

int WinApplication::FilterEvent(wxEvent& event) {
    // A polite close (taskkill, the task manager, the end of the session)
    // reaches every top-level window of the program, the tray icon's hidden
    // one too: it ends the program in order instead of destroying a window
    // that something still uses. A dialog's close is its own cancel. The
    // toolkit's own hidden windows (the timer's among them) get the message
    // too and are gone afterwards: the exit is taken here and at idle time,
    // not by the next tick.
    if (event.GetEventType() == wxEVT_CLOSE_WINDOW &&
        wxDynamicCast(event.GetEventObject(), wxDialog) == nullptr) {
        RequestExit();
        CheckExit();
        return Event_Processed;
    }
    return Event_Skip;
}

}  // namespace win

wxIMPLEMENT_APP(win::WinApplication);
