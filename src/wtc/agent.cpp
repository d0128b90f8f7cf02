#include "wtc/agent.h"

#include <openssl/crypto.h>

#include <ctime>
#include <map>

#include "http/certificate_pem.h"
#include "service/instance.h"
#include "wtc/memory_pairing_store.h"

namespace wtc {

namespace {

// Tries ports upwards from first; 65535 fails at once and 65534 is the last
// port tried. Returns the bound port or 0.
unsigned short ScanPorts(http::Server& server, http::Context& context, unsigned short first) {
    if (first == 65535) {
        return 0;
    }
    for (unsigned int port = first; port <= 65534; ++port) {
        context.port = static_cast<unsigned short>(port);
        if (server.Start(&context)) {
            return server.GetPort();
        }
        server.Stop();
    }
    return 0;
}

}  // namespace

AgentServices::AgentServices(std::shared_ptr<Desk> desk, PairingStore* pairings)
    : desk_(desk ? std::move(desk) : std::make_shared<CancellingDesk>()),
      ownPairings_(pairings == nullptr ? std::make_unique<MemoryPairingStore>() : nullptr),
      pairings_(pairings == nullptr ? ownPairings_.get() : pairings),
      // The first save for uses comes one interval after start, not with
      // the first command.
      lastUsageSave_(static_cast<std::int64_t>(std::time(nullptr))) {}

bool AgentServices::UsageSaveDue(std::int64_t now, std::int64_t interval) {
    std::int64_t last = lastUsageSave_.load();
    return now - last >= interval && lastUsageSave_.compare_exchange_strong(last, now);
}

Agent::Agent(AgentSetup setup)
    : setup_(std::move(setup)),
      services_(std::make_shared<AgentServices>(setup_.desk, setup_.pairings)) {
    services_->SetQuestionTimeoutMs(setup_.questionTimeoutMs);
    services_->SetPairingLifetimeDays(setup_.pairingLifetimeDays);
    services_->SetJournal(setup_.journal);
    services_->SetExitRequest(setup_.onExitRequest);
    services_->SetProgramTrust(setup_.trustDownloadedProgram);
}

Agent::~Agent() {
    StopListening();
}

void Agent::InstallCallbacks(http::Context& context) {
    // Only processes of the desktop's own user (or root) are served.
    context.sameUserOnly = true;
    context.onTlsRejected = [this](http::Connection* c, const wxString& reason) {
        OnTlsRejected(c, reason);
    };
    context.onRequest = [this](http::Connection* c, http::Request* r) { return OnRequest(c, r); };
    context.onConnect = [this](http::Connection* c, http::Request* r) { return OnConnect(c, r); };
    context.onReady = [this](http::Connection* c) { OnReady(c); };
    context.onMessage = [this](http::Connection* c, http::Message* m) { OnMessage(c, m); };
    context.onClose = [this](http::Connection* c) { OnClose(c); };
    context.onServerError = [this](http::Server* s) { OnServerError(s); };
}

bool Agent::StartListening(const std::string& address, unsigned short port, unsigned short sslport,
                           const std::string& certificatePem) {
    StopListening();
    port_.store(0);
    sslport_.store(0);
    context_ = std::make_unique<http::Context>();
    sslContext_ = std::make_unique<http::Context>();
    server_ = std::make_unique<http::Server>();
    sslServer_ = std::make_unique<http::Server>();
    context_->address = wxString::FromUTF8(address);
    sslContext_->address = wxString::FromUTF8(address);
    InstallCallbacks(*context_);
    InstallCallbacks(*sslContext_);
    context_->maxConnections = setup_.maxConnections;
    sslContext_->maxConnections = setup_.maxConnections;

    const unsigned short plainPort = ScanPorts(*server_, *context_, port);
    if (plainPort == 0) {
        return false;
    }
    port_.store(plainPort);
    // A text that does not load would fail the TLS server on every port: the
    // scan would bind and release each port up to 65534 in turn.
    if (!http::CertificatePemLoads(certificatePem)) {
        return false;
    }
    // Each server started keeps the key in its TLS context only; this copy
    // lives for the scan and is wiped after it.
    sslContext_->certificatePem = certificatePem;
    const unsigned short tlsPort = ScanPorts(*sslServer_, *sslContext_, sslport);
    OPENSSL_cleanse(sslContext_->certificatePem.data(), sslContext_->certificatePem.size());
    sslContext_->certificatePem.clear();
    if (tlsPort == 0) {
        return false;
    }
    sslport_.store(tlsPort);
    return true;
}

void Agent::StopListening() {
    if (server_) {
        server_->Stop();
    }
    if (sslServer_) {
        sslServer_->Stop();
    }
    server_.reset();
    sslServer_.reset();
    context_.reset();
    sslContext_.reset();
}

bool Agent::RegisterInstance() {
    return wtcRegisterInstance(GetPort(), GetSslPort());
}

bool Agent::UnregisterInstance() {
    return wtcUnRegisterInstance(GetSslPort());
}

void Agent::RequestExit() {
    if (setup_.onExitRequest) {
        setup_.onExitRequest();
    }
}

}  // namespace wtc

bool wtcCloseAll(unsigned short port, bool restart) {
    std::map<int, int> ports;
    for (int p = port; p <= port + 20; ++p) {
        ports[p] = p;
    }
    return wtcRestartAll(ports, !restart);
}
