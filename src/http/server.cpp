#include "http/server.h"

#ifdef __linux__
#include <malloc.h>
#endif
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <system_error>

#include "http/certificate_pem.h"
#include "http/connection.h"
#include "http/peer_owner.h"
#include "http/tls_settings.h"
#include "logging/relay.h"
#include "portability/library_path.h"
#include "portability/socket_ops.h"

namespace http {

Server::Server() {
    portability::StartSockets();
    connections_.reserve(100);
}

Server::~Server() {
    Stop();
}

bool Server::Start(Context* context) {
    wxASSERT(context != nullptr && socket_ < 0);
    if (context == nullptr || socket_ >= 0) {
        return false;
    }
    context_ = *context;
    stopping_.store(false);

    // Non-blocking: an accept never waits for a peer that has gone meanwhile.
    socket_ = portability::OpenStreamSocket(true);
    if (socket_ < 0) {
        return false;
    }
    // Address reuse stays off: a port still in use by anyone makes the bind
    // fail, and the caller moves on to the next port.
    const int on = 1;
    const int off = 0;
    setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&off), sizeof off);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(context_.port);
    // A long backlog (the system's maximum): a burst of connections waits
    // for the accept thread instead of being dropped by the kernel.
    if (inet_pton(AF_INET, context_.address.utf8_str(), &address.sin_addr) != 1 ||
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket_, SOMAXCONN) != 0) {
        Release();
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort_ = ntohs(address.sin_port);

    if ((!context_.certificatePem.empty() || !context_.certificateFile.empty()) &&
        !CreateTlsContext()) {
        Release();
        return false;
    }
    reserve_ = portability::OpenSpareDescriptor();
    if (!wake_.Open()) {
        Release();
        return false;
    }
    try {
        acceptThread_ = std::thread([this] { AcceptLoop(); });
    } catch (const std::system_error&) {
        Release();
        return false;
    }
    return true;
}

namespace {

void Wipe(std::string& secret) {
    if (!secret.empty()) {
        OPENSSL_cleanse(secret.data(), secret.size());
    }
    secret.clear();
    secret.shrink_to_fit();
}

// Whether the peer socket belongs to our own user.
bool IsSameUser(int client, const sockaddr_in& peer) {
    wxString owner;
    if (PeerIsSameUser(client, peer, owner)) {
        return true;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    QX_LOG_DEBUG("Connessione da %s:%u rifiutata: %s", text, ntohs(peer.sin_port), owner);
    return false;
}

}  // namespace

bool Server::CreateTlsContext() {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (tls_ == nullptr) {
        Wipe(context_.certificatePem);
        return false;
    }
    SSL_CTX_set_default_passwd_cb(tls_, RefusePassphrase);
    bool loaded = false;
    if (!context_.certificatePem.empty()) {
        loaded = UseCertificatePem(tls_, context_.certificatePem);
        // The key now lives in the TLS context only.
        Wipe(context_.certificatePem);
    } else {
        const std::string file = portability::LibraryPath(context_.certificateFile);
        loaded = SSL_CTX_use_certificate_chain_file(tls_, file.c_str()) == 1 &&
                 SSL_CTX_use_PrivateKey_file(tls_, file.c_str(), SSL_FILETYPE_PEM) == 1;
    }
    if (!loaded || SSL_CTX_check_private_key(tls_) != 1 || !ApplyTlsSettings(tls_)) {
        ERR_clear_error();
        return false;
    }
    // Release buffers: an idle session holds no record buffers. Read ahead:
    // a record comes off the socket in one read, not its header and then
    // its body.
    SSL_CTX_set_mode(
        tls_, SSL_MODE_AUTO_RETRY | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_read_ahead(tls_, 1);
    return true;
}

void Server::Release() {
    Wipe(context_.certificatePem);
    if (socket_ >= 0) {
        portability::ShutdownSocket(socket_, false);
        portability::CloseSocket(socket_);
        socket_ = -1;
    }
    portability::CloseSpareDescriptor(reserve_);
    reserve_ = -1;
    wake_.Close();
    if (tls_ != nullptr) {
        SSL_CTX_free(tls_);
        tls_ = nullptr;
    }
    boundPort_ = 0;
}

bool Server::AcceptFailed(int error, int& pauseMs) {
    switch (portability::ClassifyAcceptError(error)) {
        case portability::AcceptTrouble::PeerOnly:
            return true;
        case portability::AcceptTrouble::OutOfResources:
            break;
        case portability::AcceptTrouble::ListenerGone:
            return false;
    }
    if (!starved_) {
        QX_LOG_WARNING(
            "Impossibile accettare connessioni (%s): troppe connessioni aperte, riprovo.",
            wxSysErrorMsgStr(static_cast<unsigned long>(error)));
        starved_ = true;
    }
    // Give up the spare descriptor to take the waiting peer and close it at
    // once: it learns that it was refused instead of hanging in the backlog.
    if (reserve_ >= 0) {
        portability::CloseSpareDescriptor(reserve_);
        reserve_ = -1;
        const int client = portability::AcceptSocket(socket_, nullptr);
        if (client >= 0) {
            portability::CloseSocket(client);
        }
        reserve_ = portability::OpenSpareDescriptor();
    }
    // Descriptors come back as connections end: wait a little before trying
    // again instead of spinning on a listening socket that stays readable.
    pauseMs = 100;
    return true;
}

void Server::AcceptLoop() {
    int pauseMs = -1;
    for (;;) {
        // While paused only the wake pipe is watched.
        portability::SocketPoll fds[2] = {{wake_.Watch(), POLLIN, 0}, {socket_, POLLIN, 0}};
        const unsigned watched = pauseMs >= 0 ? 1 : 2;
        const int ready = portability::PollSockets(fds, watched, pauseMs);
        pauseMs = -1;
        if (ready < 0) {
            if (portability::IsInterruption(portability::LastSocketError())) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            wake_.Drain();
            ReclaimEnded();
            if (stopping_.load()) {
                return;
            }
        }
        if (watched < 2 || fds[1].revents == 0) {
            continue;
        }
        sockaddr_in peer{};
        const int client = portability::AcceptSocket(socket_, &peer);
        if (client < 0) {
            if (AcceptFailed(portability::LastSocketError(), pauseMs)) {
                continue;
            }
            break;
        }
        starved_ = false;
        if (GetConnectionCount() >= context_.maxConnections) {
            portability::CloseSocket(client);  // over the limit: the peer sees the end at once
            continue;
        }
        if (context_.sameUserOnly && !IsSameUser(client, peer)) {
            portability::CloseSocket(client);
            continue;
        }
        auto* connection = new Connection(this, client, tls_);
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        if (peer.sin_family == AF_INET &&
            getsockname(client, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            connection->SetPeer(text, peer, local);
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            connections_.emplace(connection, connection);
        }
        if (!connection->Run()) {
            {
                std::lock_guard<std::mutex> guard(mutex_);
                connections_.erase(connection);
            }
            delete connection;  // closes the socket: the client sees the end
            continue;
        }
        if (context_.onOpenConnection) {
            context_.onOpenConnection(this, connection);
        }
    }
    if (!stopping_.load() && context_.onServerError) {
        context_.onServerError(this);
    }
}

void Server::ConnectionEnded(Connection* connection) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ended_.push_back(connection);
    }
    wake_.Signal();
}

void Server::ReclaimEnded() {
    std::vector<Connection*> finished;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (Connection* connection : ended_) {
            // Stop or RemoveConnection may have taken it already.
            if (connections_.erase(connection) > 0) {
                finished.push_back(connection);
            }
        }
        ended_.clear();
    }
    for (Connection* connection : finished) {
        connection->Wait();
        delete connection;
    }
    ReturnMemory(finished.size());
}

void Server::ReturnMemory(size_t ended) {
    // The allocator keeps what ended connections freed (spread over its
    // per-thread arenas) for reuse: give it back to the system once the
    // server falls idle, or after many connections have ended.
    endedSinceTrim_ += ended;
    if (endedSinceTrim_ == 0 || (GetConnectionCount() > 0 && endedSinceTrim_ < kTrimEvery)) {
        return;
    }
    endedSinceTrim_ = 0;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void Server::RemoveConnection(Connection* connection) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (connections_.erase(connection) == 0) {
            return;
        }
    }
    connection->Close();
    connection->Wait();
    delete connection;
}

size_t Server::GetConnectionCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return connections_.size();
}

bool Server::Stop() {
    stopping_.store(true);
    if (acceptThread_.joinable()) {
        wake_.Signal();
        acceptThread_.join();
    }
    // Nothing accepts any more: every connection left is closed and joined.
    ConnectionMap open;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        open.swap(connections_);
        ended_.clear();
    }
    for (auto& [connection, same] : open) {
        connection->Close();
    }
    for (auto& [connection, same] : open) {
        connection->Wait();
        delete connection;
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ended_.clear();
    }
    Release();
    return true;
}

}  // namespace http
