// One agent: its two local servers (plain and TLS) on 127.0.0.1 with upward
// port scans, the ports it bound, its command families, its desk, the pairing
// store and keys with which sessions are opened, and how it asks to end. The
// desktop program builds one and passes every collaborator in; tests build as
// many as they like, side by side.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "http/connection.h"
#include "http/context.h"
#include "http/message.h"
#include "http/request.h"
#include "http/server.h"
#include "print/printer_cache.h"
#include "wtc/desk.h"
#include "wtc/family_table.h"
#include "wtc/journal.h"
#include "wtc/pairing_store.h"
#include "wtc/question_slots.h"

namespace wtc {

// What a worker reaches of its agent. Shared: a worker whose command is still
// running when its agent stops keeps these alive until it ends.
class AgentServices {
  public:
    // A null desk cancels every user-interface call; a null store keeps
    // pairings in memory (the store given must outlive the agent's workers).
    explicit AgentServices(std::shared_ptr<Desk> desk, PairingStore* pairings = nullptr);
    FamilyTable& Families() { return families_; }
    Desk& GetDesk() const { return *desk_; }
    // Workers whose threads are still running.
    int LiveWorkers() const { return liveWorkers_.load(); }
    void WorkerStarted() { ++liveWorkers_; }
    void WorkerEnded() { --liveWorkers_; }
    // How long a worker's thread waits for a frame before it ends (the
    // worker stays; its next frame starts a new thread).
    int WorkerIdleMs() const { return workerIdleMs_.load(); }
    void SetWorkerIdleMs(int ms) { workerIdleMs_.store(ms < 1 ? 1 : ms); }
    // The printer description cache and its loader.
    print::PrinterCache& Printers() { return printers_; }
    // The last spool error of any session (the print family reports it).
    std::atomic<int>& LastSpoolErrNo() { return lastSpoolErrNo_; }
    // Where sessions and commands are journaled; null: nowhere.
    Journal* GetJournal() const { return journal_.get(); }
    void SetJournal(std::shared_ptr<Journal> journal) { journal_ = std::move(journal); }

    // What sessions are allowed and what their commands may do.
    PairingStore& Pairings() { return *pairings_; }
    // One question per server on the desktop at a time.
    QuestionSlots& Questions() { return questions_; }
    // How long a question waits for its answer.
    int QuestionTimeoutMs() const { return questionTimeoutMs_.load(); }
    void SetQuestionTimeoutMs(int ms) { questionTimeoutMs_.store(ms); }
    // Days a granted capability lasts; 0: for ever.
    int PairingLifetimeDays() const { return pairingLifetimeDays_.load(); }
    void SetPairingLifetimeDays(int days) { pairingLifetimeDays_.store(days < 0 ? 0 : days); }
    // Hands a command's request to end the program on (set before workers
    // run; unset: nothing happens). Any thread.
    void SetExitRequest(std::function<void()> request) { exitRequest_ = std::move(request); }
    void RequestExit() const {
        if (exitRequest_) {
            exitRequest_();
        }
    }
    // Whether a program the agent downloaded may be started (set before
    // workers run); without a check nothing downloaded is started.
    void SetProgramTrust(std::function<bool(const wxString& path)> trust) {
        programTrust_ = std::move(trust);
    }
    bool TrustsDownloadedProgram(const wxString& path) const {
        return programTrust_ && programTrust_(path);
    }
    // Whether the times capabilities were last used should be saved now:
    // true at most once per interval (seconds), so that commands do not
    // write the settings each time.
    bool UsageSaveDue(std::int64_t now, std::int64_t interval);

  private:
    FamilyTable families_;
    std::shared_ptr<Desk> desk_;
    std::atomic<int> liveWorkers_{0};
    print::PrinterCache printers_;
    std::atomic<int> lastSpoolErrNo_{0};
    std::shared_ptr<Journal> journal_;
    std::unique_ptr<PairingStore> ownPairings_;  // when none was given
    PairingStore* pairings_;
    QuestionSlots questions_;
    std::atomic<int> questionTimeoutMs_{120000};
    std::atomic<int> workerIdleMs_{5000};
    std::atomic<int> pairingLifetimeDays_{0};
    std::atomic<std::int64_t> lastUsageSave_{0};
    std::function<void()> exitRequest_;
    std::function<bool(const wxString&)> programTrust_;
};

class Agent;

// Every message of a WebSocket that is not yet admitted, on the connection's
// thread.
using SessionOpener = std::function<void(Agent&, http::Connection*, http::Message*)>;

struct AgentSetup {
    std::shared_ptr<Desk> desk;  // null: every user-interface call is cancelled
    // Null: no server is paired (only unidentified servers, and only with
    // AllowUnsecure). Must outlive the agent.
    PairingStore* pairings = nullptr;
    SessionKeys keys;
    // A server failure, or a stop or restart request of another agent. Called
    // on the thread that noticed it.
    std::function<void()> onExitRequest;
    // Whether a program that a command downloaded (the agent's own update)
    // may be started, given its path; null: none is.
    std::function<bool(const wxString& path)> trustDownloadedProgram;
    // Null: the agent's own session opening (keys, challenge, pairing).
    SessionOpener sessionOpener;
    // Frames for a further worker identifier of a full session are answered
    // as a failure.
    size_t maxWorkersPerSession = 64;
    // Whether the user-interface question of a pairing is still wanted is
    // asked this often; it is given up after questionTimeoutMs.
    int questionTimeoutMs = 120000;
    // Where admitted sessions and the commands that need a capability are
    // journaled; null: they are not.
    std::shared_ptr<Journal> journal;
    // Days a capability granted to a page's origin lasts before the user is
    // asked again; 0: for ever.
    int pairingLifetimeDays = 0;
    // Connections each server holds at once; one more is accepted and closed
    // at once.
    size_t maxConnections = 256;
};

class Agent {
  public:
    explicit Agent(AgentSetup setup);
    // Stops listening.
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Binds the plain server from port upwards and the TLS server from sslport
    // upwards (65535 is never bound; 0 lets the system choose). A running
    // agent is stopped first. True only when both listen. certificatePem: the
    // TLS certificate and its key as PEM text (kept in memory only).
    bool StartListening(const std::string& address, unsigned short port, unsigned short sslport,
                        const std::string& certificatePem);
    // Stops both servers (every connection closed and joined).
    void StopListening();
    // The ports bound by the last StartListening (0 when not bound).
    unsigned short GetPort() const { return port_.load(); }
    unsigned short GetSslPort() const { return sslport_.load(); }

    FamilyTable& Families() { return services_->Families(); }
    Desk& GetDesk() { return services_->GetDesk(); }
    const std::shared_ptr<AgentServices>& Services() const { return services_; }
    int LiveWorkers() const { return services_->LiveWorkers(); }
    // Fills the printer description cache in the background (start-up).
    void LoadPrinters() { services_->Printers().Load(); }
    // Empties the printer description cache and fills it again in the
    // background (the tray's "reload printers"). Any thread.
    void ReloadPrinters() { services_->Printers().Reload(); }

    PairingStore& Pairings() { return services_->Pairings(); }
    const SessionKeys& Keys() const { return setup_.keys; }
    const AgentSetup& Setup() const { return setup_; }
    QuestionSlots& Questions() { return services_->Questions(); }
    // Any thread; asked again at the next session opening or command.
    void SetPairingLifetimeDays(int days) { services_->SetPairingLifetimeDays(days); }

    // Servers that do not identify themselves are admitted (tray switch).
    bool AllowUnsecure() const { return allowUnsecure_.load(); }
    void SetAllowUnsecure(bool allow) { allowUnsecure_.store(allow); }

    // Admits the connection's session with the given protocol version: from
    // now on its messages are command frames for its workers.
    void AdmitSession(http::Connection* connection, int protocolVersion);
    // Hands the agent's exit request to the program. Any thread.
    void RequestExit();
    // Adds (removes) this agent's record with its bound ports in the
    // machine's instance file; false when the file could not be updated.
    bool RegisterInstance();
    bool UnregisterInstance();

    // The server callbacks.
    bool OnRequest(http::Connection* connection, http::Request* request);
    bool OnConnect(http::Connection* connection, http::Request* request);
    void OnReady(http::Connection* connection);
    void OnMessage(http::Connection* connection, http::Message* message);
    void OnClose(http::Connection* connection);
    void OnServerError(http::Server* server);
    void OnTlsRejected(http::Connection* connection, const wxString& reason);

  private:
    void InstallCallbacks(http::Context& context);
    void RouteFrame(http::Connection* connection, class Session& session, http::Message* message);

    AgentSetup setup_;
    std::shared_ptr<AgentServices> services_;
    std::atomic<bool> allowUnsecure_{false};
    std::atomic<unsigned short> port_{0}, sslport_{0};
    std::mutex rejectedMutex_;
    std::set<unsigned> rejectingProcesses_;  // browsers told about once
    std::unique_ptr<http::Context> context_, sslContext_;
    std::unique_ptr<http::Server> server_, sslServer_;
};

}  // namespace wtc

// Sends a restart (restart true) or stop request to the agents on the 21 TLS
// ports from port upwards. False when an agent that was reached did not
// accept it.
bool wtcCloseAll(unsigned short port, bool restart);
