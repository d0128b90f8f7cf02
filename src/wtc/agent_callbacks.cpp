// The agent's server callbacks: greeting, session routing, closing workers.

#include "http/response.h"
#include "logging/relay.h"
#include "service/session.h"
#include "util/protocol_words.h"
#include "wtc/agent.h"
#include "wtc/command_journal.h"
#include "wtc/session.h"
#include "wtc/worker.h"
#include "wtc/wtc-private.h"

namespace wtc {

namespace {

// Before a session is admitted nothing legitimate is larger than this.
constexpr uint64_t kOpeningMessageLimit = 64 * 1024;

}  // namespace

// Sends the frame to its worker (created on first use); frames of one worker
// are handled in order, different workers in parallel.
void Agent::RouteFrame(http::Connection* connection, Session& session, http::Message* message) {
    const wxMemoryBuffer& frame = message->GetData();
    unsigned short id = 0;
    if (session.GetProtocolVersion() == 1) {
        if (frame.GetDataLen() < 2) {
            return;
        }
        const auto* bytes = static_cast<const unsigned char*>(frame.GetData());
        id = static_cast<unsigned short>((bytes[0] << 8) | bytes[1]);
    }
    std::shared_ptr<Worker> worker = session.FindWorker(id);
    if (Worker::IsExitFrame(frame)) {
        // The worker answers what it has queued and ends; the next frame for
        // the same identifier starts a new one. Retired, it stays the
        // session's until it ends, so a closing connection still stops it.
        if (worker) {
            session.RetireWorker(id, worker.get());
            worker->Post(frame);
        }
        return;
    }
    if (!worker) {
        if (session.WorkerCount() >= setup_.maxWorkersPerSession) {
            _wtcAnswerRefusedFrame(connection, session, frame);
            return;
        }
        worker = std::make_shared<Worker>(connection, id, services_);
        if (!worker->Start()) {
            QX_LOG_ERROR("Impossibile avviare il worker %hu", id);
            return;
        }
        session.AddWorker(id, worker);
    }
    // A frame with more behind it goes to the worker's thread, which sends
    // the answers of a run of quick commands in one write; a frame by itself
    // may be answered at once.
    if (connection->HasWaitingInput() ||
        !worker->RunQuickFrameHere(frame, session.GetProtocolVersion())) {
        worker->Post(frame);
    }
}

void Agent::AdmitSession(http::Connection* connection, int protocolVersion) {
    Session* session = wtcGetSession(connection);
    if (session == nullptr) {
        return;
    }
    session->SetProtocolVersion(protocolVersion);
    session->SetAuthenticated(true);
    connection->SetMessageLimit(connection->GetServer()->GetContext().maxMessageSize);
    // An admitted session stays open while its page keeps it (pings are
    // answered); only sessions not yet opened are closed when idle.
    connection->SetIdleTimeout(0);
    if (Journal* journal = services_->GetJournal()) {
        JournalSession(*journal, *session);
    }
}

bool Agent::OnConnect(http::Connection* connection, http::Request* request) {
    // A host name that merely resolves to 127.0.0.1 (DNS rebinding) is not us.
    if (!_wtcIsLocalHost(request->GetHeaders()["Host"])) {
        connection->Send(http::Response(connection, request, http::Status::BadRequest));
        return false;
    }
    wtcCreateSession(connection)->origin = request->GetHeaders()["Origin"];
    connection->SetMessageLimit(kOpeningMessageLimit);
    return true;
}

void Agent::OnReady(http::Connection* connection) {
    const wxString greeting = wxString::Format("{\"version\": \"%s\", \"platform\": \"%s\"}",
                                               wtc::kVersion, wtc::kPlatform);
    connection->Send(http::Message(greeting));
}

void Agent::OnMessage(http::Connection* connection, http::Message* message) {
    Session* session = wtcGetSession(connection);
    if (session == nullptr) {
        return;
    }
    if (session->IsAuthenticated()) {
        RouteFrame(connection, *session, message);
    } else if (setup_.sessionOpener) {
        setup_.sessionOpener(*this, connection, message);
    } else {
        _wtcOpenSession(*this, connection, message);
    }
}

void Agent::OnClose(http::Connection* connection) {
    Session* session = wtcGetSession(connection);
    if (session == nullptr) {
        return;
    }
    for (const std::shared_ptr<Worker>& worker : session->TakeWorkers()) {
        worker->Close();
    }
}

void Agent::OnTlsRejected(http::Connection* connection, const wxString& reason) {
    // Said once per browser process: it retries often, and the advice is the
    // same each time.
    // The browser may have closed its socket before it is looked up (kNoId):
    // such a report stands for whichever process comes next, and is not
    // repeated for one already reported.
    const unsigned pid =
        getPidOfConnection(connection->GetPeerEndpoint(), connection->GetLocalEndpoint());
    {
        std::lock_guard<std::mutex> guard(rejectedMutex_);
        const bool onlyUnknownSoFar =
            rejectingProcesses_.size() == 1 && rejectingProcesses_.count(kNoId) == 1;
        if (pid == kNoId && !rejectingProcesses_.empty()) {
            return;
        }
        if (pid != kNoId && onlyUnknownSoFar) {
            rejectingProcesses_ = {pid};
            return;
        }
        if (!rejectingProcesses_.insert(pid).second) {
            return;
        }
    }
    // A browser whose socket was gone before the look-up has no process to name.
    const wxString browser =
        pid == kNoId ? wxString("Il browser") : wxString::Format("Il browser (processo %u)", pid);
    QX_LOG_ERROR(
        "%s rifiuta il certificato di Quorix (%s): installare il certificato della CA con "
        "\"quorix-linux --install-ca\" e riavviare il browser",
        browser, reason);
}

void Agent::OnServerError(http::Server* server) {
    QX_LOG_ERROR("Il server sulla porta %hu non accetta piu' connessioni", server->GetPort());
    RequestExit();
}

}  // namespace wtc
