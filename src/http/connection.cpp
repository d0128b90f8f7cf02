#include "http/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <vector>

#include "http/accept_key.h"
#include "http/request.h"
#include "http/request_framing.h"
#include "http/response.h"
#include "http/server.h"

namespace http {

Connection::Connection(Server* server, int socket, SSL_CTX* tls)
    : server_(server),
      tlsContext_(tls),
      socket_(socket),
      messageLimit_(server->GetContext().maxMessageSize) {
    wxASSERT(server != nullptr && socket >= 0);
}

Connection::~Connection() {
    Wait();
    CloseSocket();
    if (ssl_ != nullptr) {
        SSL_free(ssl_);
    }
}

bool Connection::IsOpen() const {
    std::lock_guard<std::mutex> guard(stateMutex_);
    return socket_ >= 0 && !shutDown_;
}

bool Connection::PeerGone() const {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ < 0 || shutDown_) {
        return true;
    }
    pollfd fd{socket_, POLLRDHUP, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool Connection::Close() {
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ >= 0 && !shutDown_) {
        // Only shut down here: the descriptor is closed by the connection's
        // own thread, so no other thread can ever use a reused number.
        ::shutdown(socket_, SHUT_RDWR);
        shutDown_ = true;
    }
    return true;
}

void Connection::CloseSocket() {
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::lock_guard<std::mutex> guard(stateMutex_);
    if (socket_ >= 0) {
        if (!shutDown_) {
            ::shutdown(socket_, SHUT_RDWR);
        }
        ::close(socket_);
        socket_ = -1;
        shutDown_ = true;
    }
}

bool Connection::Run() {
    try {
        thread_ = std::thread([this] { Entry(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Connection::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Connection::Entry() {
    const Context& context = server_->GetContext();
    bool ok = true;
    if (tlsContext_ != nullptr) {
        // Non-blocking, so that the reader never holds the TLS session while
        // it waits and writers from other threads can always get in.
        ssl_ = SSL_new(tlsContext_);
        if (ssl_ == nullptr || SSL_set_fd(ssl_, socket_) != 1 ||
            fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK) != 0) {
            wxLogError("Errore creazione SSL - socket: %d", socket_);
            ok = false;
        } else {
            SSL_set_accept_state(ssl_);
        }
    }

    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    if (getpeername(socket_, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
        peer.sin_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        peerAddress_ = text;
        peerPort_ = peer.sin_port;
    }

    std::vector<char> buffer(kReadSize);
    while (ok) {
        const int n = ReadSome(buffer.data(), static_cast<int>(buffer.size()));
        if (n > 0) {
            received_.append(buffer.data(), static_cast<size_t>(n));
        }
        if (!ProcessInput(n <= 0) || n <= 0) {
            break;
        }
        // Drop consumed bytes once they dominate the buffer.
        if (receivedStart_ > 0 && receivedStart_ * 2 >= received_.size()) {
            received_.erase(0, receivedStart_);
            receivedStart_ = 0;
        }
    }

    CloseSocket();
    if (webSocket_.load() && context.onClose) {
        context.onClose(this);
    }
    if (context.onCloseConnection) {
        context.onCloseConnection(server_, this);
    }
    server_->ConnectionEnded(this);
}

bool Connection::ProcessInput(bool eof) {
    const Context& context = server_->GetContext();
    for (;;) {
        if (!IsOpen()) {
            return false;
        }
        if (webSocket_.load()) {
            return ParseFrame();
        }
        const char* data = received_.data() + receivedStart_;
        const size_t available = received_.size() - receivedStart_;
        if (available == 0) {
            return true;
        }
        const RequestScanResult scan =
            ScanRequest(data, available, context.maxHeadSize, context.maxBodySize);
        switch (scan.state) {
            case RequestScan::Complete:
                receivedStart_ += scan.consumed;
                HandleRequest(data, scan.consumed);
                continue;
            case RequestScan::NeedMore:
                if (eof) {
                    // Half a request and then the end: it is still answered.
                    HandleUnparsable(data, available);
                    return false;
                }
                return true;
            case RequestScan::Garbage:
                HandleUnparsable(data, available);
                Linger();
                return false;
            case RequestScan::TooLarge: {
                Request request(this);
                Send(Response(this, &request, Status::BadRequest));
                Linger();
                return false;
            }
        }
    }
}

bool Connection::HandleUnparsable(const char* data, size_t length) {
    Request request(this);
    request.Parse(data, static_cast<unsigned int>(std::min<size_t>(length, UINT_MAX)));
    const Context& context = server_->GetContext();
    if (context.onRequest && context.onRequest(this, &request)) {
        return true;
    }
    return Send(Response(this, &request, Status::BadRequest));
}

bool Connection::HandleRequest(const char* data, size_t length) {
    const Context& context = server_->GetContext();
    Request request(this);
    request.Parse(data, static_cast<unsigned int>(length));
    if (request.GetMethod() != "GET") {
        return context.onRequest ? context.onRequest(this, &request) : false;
    }
    const Headers& headers = request.GetHeaders();
    if (!headers["Upgrade"].IsSameAs("websocket", false)) {
        if (context.onRequest && context.onRequest(this, &request)) {
            return true;
        }
        return ServeFile(&request);
    }
    if (headers["Host"].empty() || headers["Connection"].empty() ||
        headers["Sec-WebSocket-Key"].empty() || headers["Sec-WebSocket-Version"].empty()) {
        return Send(Response(this, &request, Status::BadRequest));
    }
    if (context.onConnect && !context.onConnect(this, &request)) {
        return false;
    }
    return WebSocketHandshake(&request);
}

bool Connection::ServeFile(Request* request) {
    // Only files below the document root are served: the URI is always taken
    // relative to it, and the resolved path (links followed) must stay inside.
    const Context& context = server_->GetContext();
    wxString uri = request->GetUri();
    wxString root = context.documentRoot;
    std::vector<char> resolved(PATH_MAX + 1);
    if (realpath(root.fn_str(), resolved.data()) == nullptr) {
        return Send(Response(this, request, Status::NotFound));
    }
    root = wxString(resolved.data(), *wxConvFileName);
    wxString path;
    if (uri == "/") {
        for (const wxString& name : context.defaultDocuments) {
            const wxString candidate = root + "/" + name;
            if (wxFileName::FileExists(candidate)) {
                path = candidate;
                break;
            }
        }
    } else if (!uri.empty() && uri.Find('\0') == wxNOT_FOUND) {
        const wxString relative = uri.StartsWith("/") ? uri.Mid(1) : uri;
        const wxString candidate = root + "/" + relative;
        if (realpath(candidate.fn_str(), resolved.data()) != nullptr) {
            const wxString real(resolved.data(), *wxConvFileName);
            if (real.StartsWith(root + "/")) {
                path = real;
            }
        }
    }
    if (path.empty()) {
        return Send(Response(this, request, Status::NotFound));
    }
    return Send(Response(this, request, path, wxString()));
}

bool Connection::WebSocketHandshake(Request* request) {
    const Context& context = server_->GetContext();
    const Headers& headers = request->GetHeaders();
    if (headers["Sec-WebSocket-Version"] != "13") {
        return Send(Response(this, request, Status::UpgradeRequired));
    }
    Response response(this, request, Status::SwitchingProtocols);
    Headers& out = response.GetHeaders();
    out.Set("Upgrade", "websocket");
    out.Set("Access-Control-Allow-Credentials", "true");
    out.Set("Access-Control-Allow-Headers", "content-type");
    out.Set("Access-Control-Allow-Origin",
            context.address.empty() ? wxString("http://127.0.0.1") : context.address);
    out.Set("Connection", "Upgrade");
    const wxString protocol = headers["Sec-WebSocket-Protocol"];
    if (!protocol.empty()) {
        out.Set("Sec-WebSocket-Protocol", protocol);
    }
    out.Set("Sec-WebSocket-Accept", WebSocketAcceptKey(headers["Sec-WebSocket-Key"]));
    Send(response);
    webSocket_.store(true);
    if (context.onReady) {
        context.onReady(this);
    }
    return true;
}

FrameParse Connection::LoadFrameChecked(Message& message, bool& final) {
    auto* data = reinterpret_cast<uint8_t*>(received_.data()) + receivedStart_;
    const size_t available = received_.size() - receivedStart_;
    // A fragmented message counts against the limit as a whole.
    const uint64_t limit = GetMessageLimit();
    const uint64_t held = fragments_ ? fragments_->Length() : 0;
    FrameHeader header;
    const FrameParse state =
        ParseFrameHeader(data, available, held >= limit ? 0 : limit - held, header);
    if (state != FrameParse::Complete) {
        return state;
    }
    uint8_t* payload = data + header.headerLength;
    const auto payloadLength = static_cast<size_t>(header.payloadLength);
    if (header.masked) {
        UnmaskPayload(payload, payloadLength, header.mask);
    }
    message.SetOpcode(static_cast<Message::Opcode>(header.opcode));
    message.SetFrameHeader(header.payloadLength, header.masked, header.mask);
    if (payloadLength > 0) {
        message.GetData().AppendData(payload, payloadLength);
    }
    final = header.final;
    receivedStart_ += header.headerLength + payloadLength;
    return FrameParse::Complete;
}

bool Connection::LoadFrame(Message& message, bool& final) {
    return LoadFrameChecked(message, final) == FrameParse::Complete;
}

void Connection::RejectTooLarge() {
    // Close code 1009: the message is too big to process.
    static const uint8_t kTooBig[2] = {0x03, 0xF1};
    Message close(Message::Close);
    close.GetData().AppendData(kTooBig, sizeof kTooBig);
    Send(close);
    Linger();
}

void Connection::Linger() {
    // Closing with unread input makes the kernel send a reset, which can
    // destroy the answer before the peer reads it: end our side, then drain
    // what the peer still sends for a bounded time and amount.
    {
        std::lock_guard<std::mutex> guard(stateMutex_);
        if (socket_ < 0 || shutDown_) {
            return;
        }
        ::shutdown(socket_, SHUT_WR);
    }
    constexpr size_t kMaxDrain = 64u * 1024 * 1024;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<char> sink(64 * 1024);
    size_t drained = 0;
    while (drained < kMaxDrain) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitSocket(POLLIN, static_cast<int>(left.count()))) {
            break;
        }
        const ssize_t n = recv(socket_, sink.data(), sink.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            break;
        }
        drained += n > 0 ? static_cast<size_t>(n) : 0;
    }
}

bool Connection::ParseFrame() {
    const Context& context = server_->GetContext();
    for (;;) {
        Message message(Message::Binary);
        bool final = false;
        switch (LoadFrameChecked(message, final)) {
            case FrameParse::NeedMore:
                return true;
            case FrameParse::TooLarge:
                RejectTooLarge();
                return false;
            case FrameParse::Complete:
                break;
        }
        switch (message.GetOpcode()) {
            case Message::Continuation:
            case Message::Text:
            case Message::Binary:
                if (!fragments_) {
                    fragments_ = message;
                } else {
                    fragments_->GetData().AppendData(message.GetData().GetData(),
                                                     message.GetData().GetDataLen());
                }
                if (final) {
                    Message whole = std::move(*fragments_);
                    fragments_.reset();
                    if (context.onMessage) {
                        context.onMessage(this, &whole);
                    }
                }
                break;
            case Message::Close:
                Send(Message(Message::Close));
                break;
            case Message::Ping:
                Send(Message(Message::Pong));
                break;
            default:
                break;
        }
    }
}

bool Connection::Send(const Response& response) {
    const std::string wire = response.ToWire();
    return Write(wire.data(), static_cast<unsigned int>(wire.size()));
}

bool Connection::Send(const Message& message) {
    const std::string frame =
        BuildFrame(static_cast<uint8_t>(message.GetOpcode()), message.Bytes(), message.Length());
    return Write(frame.data(), static_cast<unsigned int>(frame.size()));
}

int Connection::Read(wxMemoryBuffer& buffer) {
    std::vector<char> block(kReadSize);
    const int n = ReadSome(block.data(), static_cast<int>(block.size()));
    if (n > 0) {
        buffer.AppendData(block.data(), static_cast<size_t>(n));
    }
    return n;
}

bool Connection::WaitSocket(short events, int timeoutMs) const {
    pollfd fd{socket_, events, 0};
    for (;;) {
        const int r = poll(&fd, 1, timeoutMs);
        if (r >= 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

int Connection::ReadSome(char* buffer, int capacity) {
    if (ssl_ == nullptr) {
        for (;;) {
            const ssize_t n = recv(socket_, buffer, static_cast<size_t>(capacity), 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return static_cast<int>(n);
        }
    }
    for (;;) {
        short wanted = POLLIN;
        {
            std::lock_guard<std::mutex> guard(sslMutex_);
            ERR_clear_error();
            const int n = SSL_read(ssl_, buffer, capacity);
            if (n > 0) {
                return n;
            }
            switch (SSL_get_error(ssl_, n)) {
                case SSL_ERROR_WANT_READ:
                    wanted = POLLIN;
                    break;
                case SSL_ERROR_WANT_WRITE:
                    wanted = POLLOUT;
                    break;
                case SSL_ERROR_ZERO_RETURN:
                    return 0;
                default:
                    if (IsOpen()) {
                        wxLogDebug("Errore SSL durante la ricezione: %s",
                                   ERR_reason_error_string(ERR_peek_error()));
                    }
                    return -1;
            }
        }
        if (!IsOpen() || !WaitSocket(wanted, -1)) {
            return -1;
        }
    }
}

bool Connection::WritePlain(const char* data, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = send(socket_, data + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool Connection::WriteTls(const char* data, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        short wanted = POLLOUT;
        {
            std::lock_guard<std::mutex> guard(sslMutex_);
            ERR_clear_error();
            const int chunk = static_cast<int>(std::min<size_t>(length - sent, 1u << 30));
            const int n = SSL_write(ssl_, data + sent, chunk);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            switch (SSL_get_error(ssl_, n)) {
                case SSL_ERROR_WANT_WRITE:
                    wanted = POLLOUT;
                    break;
                case SSL_ERROR_WANT_READ:
                    wanted = POLLIN;
                    break;
                default:
                    return false;
            }
        }
        // A bounded wait: a reader may consume the readiness we wait for.
        if (!IsOpen() || !WaitSocket(wanted, 100)) {
            return false;
        }
    }
    return true;
}

bool Connection::Write(const void* data, unsigned int length) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    if (!IsOpen()) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    const auto* bytes = static_cast<const char*>(data);
    return ssl_ != nullptr ? WriteTls(bytes, length) : WritePlain(bytes, length);
}

}  // namespace http
