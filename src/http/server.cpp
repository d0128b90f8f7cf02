#include "http/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/log.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <optional>
#include <system_error>

#include "http/certificate_pem.h"
#include "http/connection.h"
#include "http/peer_credentials.h"
#include "http/tls_settings.h"

namespace http {

Server::Server() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A peer that disappears must show up as a failed write (the TLS
        // library writes with write(2), which would otherwise raise SIGPIPE).
        std::signal(SIGPIPE, SIG_IGN);
    });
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
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ < 0) {
        return false;
    }
    // Address reuse stays off: a port still in use by anyone makes the bind
    // fail, and the caller moves on to the next port.
    int on = 1;
    int off = 0;
    setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);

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
    reserve_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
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

// Whether the peer socket belongs to our own user (or root).
bool IsSameUser(int client, const sockaddr_in& peer) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    std::optional<uid_t> owner;
    if (peer.sin_family == AF_INET &&
        getsockname(client, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        owner = PeerSocketOwner(peer, local);
    }
    if (owner && (*owner == geteuid() || *owner == 0)) {
        return true;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    wxLogDebug("Connessione da %s:%u rifiutata: %s", text, ntohs(peer.sin_port),
               owner ? wxString::Format("appartiene all'utente %u", static_cast<unsigned>(*owner))
                     : wxString("proprietario sconosciuto"));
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
        const wxScopedCharBuffer file = context_.certificateFile.fn_str();
        loaded = SSL_CTX_use_certificate_chain_file(tls_, file) == 1 &&
                 SSL_CTX_use_PrivateKey_file(tls_, file, SSL_FILETYPE_PEM) == 1;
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
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        socket_ = -1;
    }
    if (reserve_ >= 0) {
        ::close(reserve_);
        reserve_ = -1;
    }
    for (int& fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (tls_ != nullptr) {
        SSL_CTX_free(tls_);
        tls_ = nullptr;
    }
    boundPort_ = 0;
}

bool Server::AcceptFailed(int error, int& pauseMs) {
    switch (error) {
        case EINTR:
        case EAGAIN:
        case ECONNABORTED:
        case EPROTO:
        case EPERM:
            return true;  // that one peer's trouble
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            break;
        default:
            return false;  // the listening socket itself is gone
    }
    if (!starved_) {
        wxLogWarning("Impossibile accettare connessioni (%s): troppe connessioni aperte, riprovo.",
                     wxSysErrorMsgStr(static_cast<unsigned long>(error)));
        starved_ = true;
    }
    // Give up the spare descriptor to take the waiting peer and close it at
    // once: it learns that it was refused instead of hanging in the backlog.
    if (reserve_ >= 0) {
        ::close(reserve_);
        reserve_ = -1;
        const int client = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            ::close(client);
        }
        reserve_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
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
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {socket_, POLLIN, 0}};
        const nfds_t watched = pauseMs >= 0 ? 1 : 2;
        const int ready = poll(fds, watched, pauseMs);
        pauseMs = -1;
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            char drain[64];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
            ReclaimEnded();
            if (stopping_.load()) {
                return;
            }
        }
        if (watched < 2 || fds[1].revents == 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int client =
            accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (client < 0) {
            if (AcceptFailed(errno, pauseMs)) {
                continue;
            }
            break;
        }
        starved_ = false;
        if (GetConnectionCount() >= context_.maxConnections) {
            ::close(client);  // over the limit: the peer sees the end at once
            continue;
        }
        if (context_.sameUserOnly && !IsSameUser(client, peer)) {
            ::close(client);
            continue;
        }
        auto* connection = new Connection(this, client, tls_);
        if (peer.sin_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            connection->SetPeer(text, peer.sin_port);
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
    if (wake_[1] >= 0) {
        const char one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_[1], &one, 1);
    }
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
        const char one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_[1], &one, 1);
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
