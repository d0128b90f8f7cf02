#include "http/connection.h"

#include <wx/filename.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "http/accept_key.h"
#include "http/context.h"
#include "http/deadline.h"
#include "http/request.h"
#include "http/request_framing.h"
#include "http/response.h"
#include "http/server.h"
#include "http/socket_channel.h"
#include "http/subprotocol.h"
#include "http/tls_channel.h"
#include "http/utility.h"
#include "logging/relay.h"
#include "portability/real_path.h"

namespace http {

namespace {

std::unique_ptr<Channel> SocketChannelFor(int socket, SSL_CTX* tls) {
    if (tls != nullptr) {
        return std::make_unique<TlsChannel>(socket, tls);
    }
    return std::make_unique<SocketChannel>(socket);
}

}  // namespace

Connection::Connection(Server* server, int socket, SSL_CTX* tls)
    : Connection(server->GetContext(), SocketChannelFor(socket, tls), server) {
    wxASSERT(socket >= 0);
}

Connection::Connection(const Context& context, std::unique_ptr<Channel> channel, Server* server)
    : context_(context),
      server_(server),
      channel_(std::move(channel)),
      messageLimit_(context.maxMessageSize),
      idleTimeoutMs_(context.webSocketIdleTimeoutMs) {
    wxASSERT(channel_ != nullptr);
}

Connection::~Connection() {
    Wait();
    CloseChannel();
}

bool Connection::IsOpen() const {
    return channel_->IsOpen();
}

bool Connection::PeerGone() const {
    return channel_->PeerGone();
}

bool Connection::Close() {
    // Only shut down here: the descriptor is closed by the connection's own
    // thread, so no other thread can ever use a reused number.
    channel_->Shutdown();
    return true;
}

void Connection::CloseChannel() {
    channel_->Shutdown();
    std::lock_guard<std::mutex> writing(writeMutex_);
    channel_->Close();
}

bool Connection::Run() {
    return thread_.Start(SizedThread::kConnectionStack, [this] { Entry(); });
}

void Connection::Wait() {
    thread_.Join();
}

namespace {

// A context's time limit as a wait: negative (none) for 0.
int Limit(int ms) {
    return ms > 0 ? ms : -1;
}

}  // namespace

long long Connection::InputDeadline(long long requestStart, long long lastInput) const {
    const auto after = [](long long start, int ms) { return ms > 0 ? start + ms : -1LL; };
    if (webSocket_.load()) {
        return after(lastInput, GetIdleTimeout());
    }
    // Part of a request, or still none at all: the request's own limit.
    if (!received_.Empty() || requestsServed_ == 0) {
        return after(requestStart, context_.requestTimeoutMs);
    }
    return after(lastInput, context_.keepAliveTimeoutMs);
}

size_t Connection::ReadSize() const {
    // A frame whose head has arrived says how much more is coming: read it
    // in as few calls as possible.
    if (webSocket_.load() && !received_.Empty()) {
        FrameHeader header;
        const auto* data = reinterpret_cast<const uint8_t*>(received_.Data());
        if (ParseFrameHeader(data, received_.Size(), GetMessageLimit(), header) ==
                FrameParse::NeedMore &&
            header.headerLength > 0) {
            const uint64_t whole = header.headerLength + header.payloadLength;
            const uint64_t missing = whole - std::min<uint64_t>(whole, received_.Size());
            return static_cast<size_t>(std::clamp<uint64_t>(missing, kReadBlock, kReadSize));
        }
    }
    // Otherwise a block, larger while the peer keeps filling it.
    return lastReadFilled_ ? kReadSize : kReadBlock;
}

void Connection::Entry() {
    std::string reason;
    const Channel::Opening opening = channel_->Open(Limit(context_.tlsHandshakeTimeoutMs), reason);
    if (opening == Channel::Opening::Rejected && context_.onTlsRejected) {
        context_.onTlsRejected(this, wxString::FromUTF8(reason));
    }
    if (opening == Channel::Opening::TimedOut) {
        QX_LOG_DEBUG("Handshake TLS non completato in tempo da %s", peerAddress_);
    }
    bool ok = opening == Channel::Opening::Done;

    long long requestStart = SteadyNowMs();
    long long lastInput = requestStart;
    while (ok) {
        int wait = MillisecondsLeft(InputDeadline(requestStart, lastInput));
        if (wait == 0) {
            QX_LOG_DEBUG("Connessione da %s chiusa: tempo scaduto", peerAddress_);
            break;
        }
        // The WebSocket limit may change meanwhile (SetIdleTimeout): look again soon.
        if (webSocket_.load() && (wait < 0 || wait > 1000)) {
            wait = 1000;
        }
        // Memory for the bytes is taken only once they are there: an idle
        // connection holds no buffer.
        long n = channel_->WaitInput(wait);
        if (n > 0) {
            char* space = received_.Reserve(ReadSize());
            n = channel_->Read(space, received_.Room(), wait);
        }
        if (n == Channel::kTimedOut) {
            continue;
        }
        if (n < 0) {
            break;  // a failed read is no end of a request: nothing is answered
        }
        if (n > 0) {
            lastInput = SteadyNowMs();
            if (received_.Empty() && requestsServed_ > 0) {
                requestStart = lastInput;  // the first byte of the next request
            }
            lastReadFilled_ = static_cast<size_t>(n) == received_.Room();
            received_.Commit(static_cast<size_t>(n));
        }
        const size_t served = requestsServed_;
        if (!ProcessInput(n == 0) || n == 0) {
            break;
        }
        if (requestsServed_ != served) {
            requestStart = SteadyNowMs();  // whatever is left starts the next request
            lastInput = requestStart;
        }
        received_.ReleaseIfEmpty();
    }

    CloseChannel();
    if (webSocket_.load() && context_.onClose) {
        context_.onClose(this);
    }
    if (context_.onCloseConnection) {
        context_.onCloseConnection(server_, this);
    }
    if (server_ != nullptr) {
        server_->ConnectionEnded(this);
    }
}

bool Connection::ProcessInput(bool eof) {
    const Context& context = context_;
    for (;;) {
        if (!IsOpen()) {
            return false;
        }
        if (webSocket_.load()) {
            return ParseFrame();
        }
        const char* data = received_.Data();
        const size_t available = received_.Size();
        if (available == 0) {
            return true;
        }
        const RequestScanResult scan =
            ScanRequest(data, available, context.maxHeadSize, context.maxBodySize);
        switch (scan.state) {
            case RequestScan::Complete:
                received_.Consume(scan.consumed);
                ++requestsServed_;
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
                // Not parsed: the answer must not depend on how much of the
                // garbage happened to arrive with its first byte.
                HandleUnparsable(data, 0);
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
    const Context& context = context_;
    if (context.onRequest && context.onRequest(this, &request)) {
        return true;
    }
    return Send(Response(this, &request, Status::BadRequest));
}

bool Connection::HandleRequest(const char* data, size_t length) {
    const Context& context = context_;
    Request request(this);
    request.Parse(data, static_cast<unsigned int>(length));
    // Wide literals: a narrow one goes through the C library's conversion.
    if (!Utility::EqualsAscii(request.GetMethod(), "GET")) {
        return context.onRequest ? context.onRequest(this, &request) : false;
    }
    const Headers& headers = request.GetHeaders();
    if (!headers[wxS("Upgrade")].IsSameAs(wxS("websocket"), false)) {
        if (context.onRequest && context.onRequest(this, &request)) {
            return true;
        }
        return ServeFile(&request);
    }
    if (headers["Host"].empty() || headers["Connection"].empty() ||
        headers["Sec-WebSocket-Key"].empty() || headers["Sec-WebSocket-Version"].empty()) {
        return Send(Response(this, &request, Status::BadRequest));
    }
    // Control characters in the offered subprotocols: a crafted request.
    wxString subprotocol;
    if (ChooseSubprotocol(headers["Sec-WebSocket-Protocol"], subprotocol) ==
        SubprotocolChoice::Illegal) {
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
    const Context& context = context_;
    wxString uri = request->GetUri();
    wxString root = context.documentRoot;
    if (!portability::RealPath(wxString(root), root)) {
        return Send(Response(this, request, Status::NotFound));
    }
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
        wxString real;
        if (portability::RealPath(candidate, real)) {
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
    const Context& context = context_;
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
    // One offered token at most, never the raw list.
    wxString protocol;
    if (ChooseSubprotocol(headers["Sec-WebSocket-Protocol"], protocol) ==
        SubprotocolChoice::Chosen) {
        out.Set("Sec-WebSocket-Protocol", protocol);
    }
    out.Set("Sec-WebSocket-Accept", WebSocketAcceptKey(headers["Sec-WebSocket-Key"]));
    // The answer and whatever onReady sends (a greeting) leave in one write.
    HoldWrites();
    Send(response);
    webSocket_.store(true);
    if (context.onReady) {
        context.onReady(this);
    }
    return ReleaseWrites();
}

void Connection::HoldWrites() {
    std::lock_guard<std::mutex> writing(writeMutex_);
    holding_ = true;
}

bool Connection::ReleaseWrites() {
    std::lock_guard<std::mutex> writing(writeMutex_);
    holding_ = false;
    const std::string held = std::move(held_);
    held_.clear();
    return WriteLocked(held.data(), held.size());
}

FrameParse Connection::LoadFrameChecked(Message& message, bool& final) {
    auto* data = reinterpret_cast<uint8_t*>(received_.Data());
    const size_t available = received_.Size();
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
    received_.Consume(header.headerLength + payloadLength);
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
    if (!channel_->IsOpen()) {
        return;
    }
    channel_->ShutdownWrite();
    constexpr size_t kMaxDrain = 64u * 1024 * 1024;
    const long long deadline = DeadlineAfter(5000);
    std::vector<char> sink(64 * 1024);
    size_t drained = 0;
    while (drained < kMaxDrain) {
        const int left = MillisecondsLeft(deadline);
        const long n =
            left > 0 ? channel_->Read(sink.data(), sink.size(), left) : Channel::kTimedOut;
        if (n <= 0) {
            break;
        }
        drained += static_cast<size_t>(n);
    }
}

bool Connection::ParseFrame() {
    const Context& context = context_;
    for (;;) {
        // Nothing more is delivered once the connection was closed.
        if (!IsOpen()) {
            return false;
        }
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
    std::lock_guard<std::mutex> writing(writeMutex_);
    if (!response.HasFileBody()) {
        const std::string wire = response.ToWire();
        return WriteLocked(wire.data(), wire.size());
    }
    // A file goes out block by block, never held whole.
    const std::string head = response.HeadToWire();
    if (!WriteLocked(head.data(), head.size())) {
        return false;
    }
    if (response.WriteBody(
            [this](const char* data, size_t length) { return WriteLocked(data, length); })) {
        return true;
    }
    // Cut short: the announced length is broken, nothing after it could be framed.
    channel_->Shutdown();
    return false;
}

bool Connection::Send(const Message& message) {
    const std::string frame =
        BuildFrame(static_cast<uint8_t>(message.GetOpcode()), message.Bytes(), message.Length());
    return Write(frame.data(), static_cast<unsigned int>(frame.size()));
}

int Connection::Read(wxMemoryBuffer& buffer) {
    std::vector<char> block(kReadSize);
    const long n = channel_->Read(block.data(), block.size(), -1);
    if (n > 0) {
        buffer.AppendData(block.data(), static_cast<size_t>(n));
    }
    return static_cast<int>(n);
}

bool Connection::WriteLocked(const char* data, size_t length) {
    if (!channel_->IsOpen()) {
        return false;
    }
    if (holding_) {
        held_.append(data, length);
        return true;
    }
    if (length == 0 || channel_->Write(data, length)) {
        return true;
    }
    // Part of it may have gone out: nothing after it could be framed right.
    channel_->Shutdown();
    return false;
}

bool Connection::Write(const void* data, unsigned int length) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    return WriteLocked(static_cast<const char*>(data), length);
}

}  // namespace http
