#include "ui/application.h"

#include <sys/stat.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <openssl/crypto.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "http/libraries.h"
#include "logging/relay.h"
#include "protocol/families.h"
#include "service/instance.h"
#include "service/ports.h"
#include "trust/certificate.h"
#include "ui/agent_setup.h"
#include "ui/app/message_dialog.h"
#include "ui/autostart.h"
#include "ui/command_line.h"
#include "ui/shell/desktop_language.h"
#include "ui/shell/dlg_about.h"
#include "ui/shell/images.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/print_dialog_answer.h"
#include "ui/shell/task_bar_icon.h"
#include "wtc/agent.h"

namespace ui {

namespace {

void Warn(const wxString& text) {
    wxMessageBox(text, "Quorix", wxOK | wxICON_WARNING);
}

// Only async-signal-safe work here: the exit timer does the rest.
void OnTerminateSignal(int) {
    DeskApplication::RequestExitFromSignal();
}

// Set while the toolkit starts, when the user's environment did not choose.
bool sOpenGlDisabledForStartUp = false;

}  // namespace

bool Application::Initialize(int& argCount, wxChar** args) {
    // Nothing here draws with OpenGL, but the toolkit opens the GL driver at
    // start-up to choose its visuals: the driver (with a software renderer,
    // its compiler library) was over half of the program's idle memory. Set
    // before any thread runs (setting the environment is not thread-safe).
    if (std::getenv("GDK_GL") == nullptr) {
        sOpenGlDisabledForStartUp = ::setenv("GDK_GL", "disable", 0) == 0;
    }
    // Browsers may already be waiting (the program starts with the desktop
    // session), and the toolkit's start-up is most of ours: the servers listen
    // before it. Command-line options keep the order they had (they may end
    // start-up, or show a box, before the servers start).
    if (ParseCommandLine(std::vector<wxString>(args + 1, args + argCount)).options.empty()) {
        serversStarted_ = true;
        PrepareAgent();
        listening_ = StartServers();
    }
    const bool initialized = wxApp::Initialize(argCount, args);
    // Read once by the toolkit's start-up: programs started from here get
    // the environment the user had (removing a name never moves the
    // environment's storage, so threads already running are safe).
    if (sOpenGlDisabledForStartUp) {
        ::unsetenv("GDK_GL");
    }
    return initialized;
}

void Application::PrepareAgent() {
    http::InitializeLibraries();
    // Code page 0 of a session is the user's local encoding, and the
    // toolkit's buttons speak the desktop's language (numbers keep the "C"
    // format).
    UseDesktopLocale();
    // The toolkit's start-up names the file name encoding in the environment
    // when the user did not; it saw the "C" character type when it ran before
    // the locale was taken, and named UTF-8. Named here, before any thread
    // runs, it is the same and the toolkit leaves the environment alone.
    if (std::getenv("G_FILENAME_ENCODING") == nullptr) {
        ::setenv("G_FILENAME_ENCODING", "UTF-8", 0);
    }
    // Records go to standard error (the session's journal), never to the
    // toolkit's message boxes: a worker's error must not stop the desktop.
    // Named before any thread runs; the toolkit would otherwise pick its
    // target by whether it had started when the first line came.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::EnableLogging(false);
    ReadConfig();
}

bool Application::OnInit() {
    // The toolkit's start-up installs its own target (message boxes): the
    // records keep going to standard error.
    if (dynamic_cast<wxLogStderr*>(wxLog::GetActiveTarget()) == nullptr) {
        delete wxLog::SetActiveTarget(new wxLogStderr);
    }
    if (!serversStarted_) {
        PrepareAgent();
    }
    // Looks through the installed locale folders: after the servers answer.
    LoadDesktopCatalog();
    wxImage::AddHandler(new wxPNGHandler);
    if (!ProcessCommandLine(settings_.TlsPort())) {
        // A maintenance option ends the program here; OnRun reports how it
        // went as the exit status (returning false would always give 255).
        startUpEnded_ = true;
        return true;
    }
    if (!serversStarted_) {
        serversStarted_ = true;
        listening_ = StartServers();
    }
    if (!listening_) {
        return false;
    }
    // The window comes after the servers: realizing it takes longer than
    // everything else at start-up, and browsers may already be waiting.
    mainFrame_ = new MainFrame(MakeTrayActions());
    mainFrame_->Show();
    // The values the program holds (the design's names); the core reads the
    // agent's own ports.
    g_port = agent_->GetPort();
    g_sslport = agent_->GetSslPort();
    // The instance file's lock is shared by every user of the machine: one who
    // holds it must not stall start-up, so registration runs on its own thread
    // (it gives up after a bounded wait).
    registration_ = std::thread([this] { agent_->RegisterInstance(); });
    taskBarIcon_ = std::make_unique<TaskBarIcon>(settings_, *agent_, MakeTrayActions());
    taskBarIcon_->ShowIcon(TrayIconBitmap(),
                           util::UserFolders::FromEnvironment().CertificateFolder() + "/icons");
    // Nobody waits for the printer descriptions: the first page that asks
    // before they are ready has them made on the spot.
    agent_->LoadPrinters();
    StartExitTimer();
    return true;
}

bool Application::StartServers() {
    const unsigned short plainPort = settings_.PlainPort();
    const unsigned short tlsPort = settings_.TlsPort();
    wxSetEnv("ZNR_ACUTHINTYPE", "RENDERING");
    PrepareWorkFolder();
    // The server's certificate and key go to the servers from memory: no copy
    // of the key outside the user's data folder.
    util::CertificateSet certificates;
    if (!util::EnsureCertificates(util::UserFolders::FromEnvironment().CertificateFolder(),
                                  std::time(nullptr), &certificates)) {
        wxLogError("Impossibile preparare il certificato del server");
    }
    wxLog::EnableLogging(true);

    // Worker threads reach the user interface only through the desk's calls
    // (they wait in the application's queue until its loop runs).
    OpenDesk();
    Bind(wxEVT_QUERY_END_SESSION, &Application::OnQueryEndSession, this);

    // Before the servers listen: a request to end that arrives once they
    // answer must take the normal shutdown.
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Folders that tests point elsewhere; the defaults serve real desktops.
    if (const char* folder = std::getenv("QUORIX_INSTANCE_DIR")) {
        wtcSetInstanceFolder(folder);
    }
    if (const char* answer = std::getenv("QUORIX_PRINT_DIALOG_ANSWER")) {
        printDialogAnswer_ = wxString::FromUTF8(answer);
    }
    agent_ = std::make_unique<wtc::Agent>(MakeAgentSetup(
        settings_, desk_, [this] { RequestExit(); },
        util::UserFolders::FromEnvironment().CertificateFolder()));
    wtcRegisterFamilies(agent_->Families());
    const bool listening =
        agent_->StartListening("127.0.0.1", plainPort, tlsPort, certificates.serverPem);
    OPENSSL_cleanse(certificates.serverPem.data(), certificates.serverPem.size());
    if (!listening) {
        agent_->StopListening();
    }
    return listening;
}

int Application::OnRun() {
    if (startUpEnded_) {
        return optionFailed_ ? 1 : 0;
    }
    return wxApp::OnRun();
}

int Application::OnExit() {
    if (startUpEnded_) {
        settings_.Close();
        return wxApp::OnExit();
    }
    wxLog::EnableLogging(false);
    taskBarIcon_.reset();
    // Nobody answers questions any more: threads waiting for one get the
    // cancel value, so stopping the servers can join their connections.
    if (desk_) {
        desk_->Calls().CloseAll();
    }
    if (listening_) {
        if (registration_.joinable()) {
            registration_.join();
        }
        agent_->UnregisterInstance();
    }
    if (agent_) {
        agent_->StopListening();
    }
    // What the stopped threads logged last has not been handed on yet.
    logging::FlushQueued();
    WriteConfig();
    settings_.Close();
    return wxApp::OnExit();
}

void Application::ReadConfig() {
    settings_.Read();
}

void Application::WriteConfig() {
    if (!settings_.Write()) {
        wxLogError("Impossibile salvare le impostazioni");
    }
}

bool Application::SetAutoStart(bool enable) {
    return SetAutoStartEntry(enable, AutoStartFolder(), wxStandardPaths::Get().GetExecutablePath());
}

TrayActions Application::MakeTrayActions() {
    TrayActions actions;
    actions.ask = [this](const wxString& text, long style) { return Ask(text, style); };
    actions.writeConfig = [this] { WriteConfig(); };
    actions.reloadPrinters = [this] { agent_->ReloadPrinters(); };
    actions.registerCertificate = [this] { InstallCertificate(); };
    actions.setAutoStart = [this](bool enable) { return SetAutoStart(enable); };
    actions.showAbout = [this] { ShowAbout(); };
    actions.exit = [this] { RequestExit(); };
    return actions;
}

int Application::Ask(const wxString& text, long style) {
    std::unique_ptr<wxGenericMessageDialog> dialog =
        NewMessageDialog(nullptr, text, "Quorix", style);
    return ShowModal(*dialog, 0);
}

void Application::ShowAbout() {
    DlgAbout about(SplashBitmap(), AboutLines());
    ShowModal(about, 0);
}

bool Application::HoldExit() {
    if (printing_) {
        CancelOpenPrintDialog();
    }
    return printing_;
}

void Application::PrepareWorkFolder() {
    const char* home = std::getenv("HOME");
    wxString folder = wxString::Format("%s/Quorix/workdir", home != nullptr ? home : "");
    if (!wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL)) {
        folder = wxFileName::GetTempDir();
    }
    if (folder.EndsWith("/") && folder.length() > 1) {
        folder.RemoveLast();
    }
    wxSetEnv("QUORIX_WORKDIR", folder);
}

void Application::InstallCertificate() {
    if (!util::CertificateInstallAllowed(std::getenv("QUORIX_INSTCERT"))) {
        return;
    }
    const util::TrustResult result = util::installCACert(util::UserFolders::FromEnvironment());
    if (result.noCertificate) {
        Warn("Impossibile recuperare il certificato della CA");
        ReportFailure("Impossibile recuperare il certificato della CA");
    }
    for (const util::TrustResult::Failure& failure : result.failed) {
        ReportFailure(wxString::Format("Impossibile installare il certificato della CA in %s: %s",
                                       failure.store, failure.output));
    }
}

void Application::ReportFailure(const wxString& text) {
    optionFailed_ = true;
    std::fprintf(stderr, "quorix: %s\n", static_cast<const char*>(text.utf8_str()));
}

void Application::InstallFirefoxCertificate() {
    const util::UserFolders user = util::UserFolders::FromEnvironment();
    const util::TemporaryFile ca = util::getCertificateFileName(true, user.CertificateFolder());
    if (ca.Empty()) {
        Warn("Impossibile recuperare il certificato della CA");
        ReportFailure("Impossibile recuperare il certificato della CA");
        return;
    }
    for (const util::TrustResult::Failure& failure :
         util::Certificate::InstallFirefox(ca.Path(), user).failed) {
        ReportFailure(wxString::Format("Impossibile installare il certificato della CA in %s: %s",
                                       failure.store, failure.output));
    }
}

bool Application::ProcessCommandLine(unsigned short tlsPort) {
    std::vector<wxString> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    const CommandLine line = ParseCommandLine(arguments);
    name_ = line.name;
    number_ = line.number;
    for (Option option : line.options) {
        switch (option) {
            case Option::AutoStartOn:
                if (!SetAutoStart(true)) {
                    Warn("Impossibile inserire Quorix in avvio automatico");
                }
                InstallCertificate();
                break;
            case Option::AutoStartOff:
                if (!SetAutoStart(false)) {
                    Warn("Impossibile rimuovere Quorix dall'avvio automatico");
                }
                break;
            case Option::InstallCa:
            case Option::InstallCaExit:
                InstallCertificate();
                break;
            case Option::InstallCaFirefox:
                InstallFirefoxCertificate();
                break;
            case Option::RestartAll:
                if (!wtcCloseAll(tlsPort, true)) {
                    ReportFailure("Un agente non ha accettato la richiesta di riavvio");
                }
                break;
            case Option::StopAll:
                if (!wtcCloseAll(tlsPort, false)) {
                    ReportFailure("Un agente non ha accettato la richiesta di arresto");
                }
                break;
            case Option::Exit:
                break;
        }
    }
    return !line.endsStartUp;
}

void Application::OnQueryEndSession(wxCloseEvent& event) {
    event.Veto(false);
}

}  // namespace ui

wxIMPLEMENT_APP(ui::Application);
