// The agent's server callbacks: greeting, session routing, closing workers.
#include <wx/log.h>

#include <mutex>

#include "http/response.h"
#include "util/protocol_words.h"
#include "wtc/listening.h"
#include "wtc/session.h"
#include "wtc/worker.h"

#include "wtc/wtc-private.h"

namespace {

// Before a session is admitted nothing legitimate is larger than this.
constexpr uint64_t kOpeningMessageLimit = 64 * 1024;

std::mutex sOpenerMutex;
wtcSessionOpener sOpener;

// Sends the frame to its worker (created on first use); frames of one worker
// are handled in order, different workers in parallel.
void RouteFrame(http::Connection* connection, wtc::Session& session, http::Message* message) {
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
        // the same identifier starts a new one.
        if (worker) {
            session.RemoveWorker(id, worker.get());
            worker->Post(frame);
        }
        return;
    }
    if (!worker) {
        worker = std::make_shared<Worker>(connection, id);
        if (!worker->Start()) {
            wxLogError("Impossibile avviare il worker %hu", id);
            return;
        }
        session.AddWorker(id, worker);
    }
    worker->Post(frame);
}

}  // namespace

void wtcSetSessionOpener(wtcSessionOpener opener) {
    std::lock_guard<std::mutex> guard(sOpenerMutex);
    sOpener = std::move(opener);
}

void wtcAdmitSession(http::Connection* connection, int protocolVersion) {
    wtc::Session* session = wtc::wtcGetSession(connection);
    if (session == nullptr) {
        return;
    }
    session->SetProtocolVersion(protocolVersion);
    session->SetAuthenticated(true);
    connection->SetMessageLimit(connection->GetServer()->GetContext().maxMessageSize);
}

void _wtcOpenConnectionHandler(http::Server* server, http::Connection* connection) {
    wxASSERT(server != nullptr && connection != nullptr);
}

void _wtcCloseConnectionHandler(http::Server* server, http::Connection* connection) {
    wxASSERT(server != nullptr && connection != nullptr);
}

bool _wtcConnectHandler(http::Connection* connection, http::Request* request) {
    // A host name that merely resolves to 127.0.0.1 (DNS rebinding) is not us.
    if (!_wtcIsLocalHost(request->GetHeaders()["Host"])) {
        connection->Send(http::Response(connection, request, http::Status::BadRequest));
        return false;
    }
    wtc::wtcCreateSession(connection)->origin = request->GetHeaders()["Origin"];
    connection->SetMessageLimit(kOpeningMessageLimit);
    return true;
}

void _wtcReadyHandler(http::Connection* connection) {
    const wxString greeting = wxString::Format("{\"version\": \"%s\", \"platform\": \"%s\"}",
                                               wtc::kVersion, wtc::kPlatform);
    connection->Send(http::Message(greeting));
}

void _wtcMessageHandler(http::Connection* connection, http::Message* message) {
    wtc::Session* session = wtc::wtcGetSession(connection);
    if (session == nullptr) {
        return;
    }
    if (session->IsAuthenticated()) {
        RouteFrame(connection, *session, message);
        return;
    }
    wtcSessionOpener opener;
    {
        std::lock_guard<std::mutex> guard(sOpenerMutex);
        opener = sOpener;
    }
    if (opener) {
        opener(connection, message);
    }
}

void _wtcCloseHandler(http::Connection* connection) {
    wtc::Session* session = wtc::wtcGetSession(connection);
    if (session == nullptr) {
        return;
    }
    for (const std::shared_ptr<Worker>& worker : session->TakeWorkers()) {
        worker->Close();
    }
}

void _wtcServerErrorHandler(http::Server* server) {
    wxASSERT(server != nullptr);
    wxLogError("Il server sulla porta %hu non accetta piu' connessioni", server->GetPort());
    _wtcRequestExit();
}
