// The settings and callbacks from which a server is started.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "http/pages.h"

namespace http {

class Connection;
class Message;
class Request;
class Server;

struct Context {
    Context();

    wxString address = "127.0.0.1";  // dotted IPv4 address to bind
    unsigned short port = 80;        // 0 lets the system choose (see Server::GetPort)
    wxString documentRoot;           // the static-file fallback serves only below it
    wxArrayString defaultDocuments;  // tried in order for the URI "/"
    wxString certificateFile;        // empty: plain; else one PEM with certificate and key
    // The same PEM text (certificate chain and key) held in memory; used
    // instead of certificateFile when not empty, so that no key need be
    // written to disk. The server wipes its copy once loaded.
    std::string certificatePem;

    // A connection's thread has started / is ending (accept thread / connection thread).
    std::function<void(Server*, Connection*)> onOpenConnection;
    std::function<void(Server*, Connection*)> onCloseConnection;
    // A request other than a WebSocket upgrade; true when it was answered.
    std::function<bool(Connection*, Request*)> onRequest;
    // A complete upgrade request; false refuses it (the callback may answer it).
    std::function<bool(Connection*, Request*)> onConnect;
    // The handshake answer has been sent.
    std::function<void(Connection*)> onReady;
    // A complete data message.
    std::function<void(Connection*, Message*)> onMessage;
    // A connection that was in WebSocket mode is ending.
    std::function<void(Connection*)> onClose;
    // The peer refused our certificate during the TLS handshake (a browser
    // that does not trust it); reason is the alert as the TLS library names
    // it. Once per refused handshake, on the connection's thread.
    std::function<void(Connection*, const wxString& reason)> onTlsRejected;
    // Accepting failed while the server was not being stopped.
    std::function<void(Server*)> onServerError;

    const char* page400 = PAGE400;
    const char* page404 = PAGE404;

    // Limits on what one peer can make the server hold in memory. A head above
    // maxHeadSize gets the 400 page and the connection ends; a WebSocket
    // message above maxMessageSize ends it with the close code 1009.
    size_t maxHeadSize = 64 * 1024;
    size_t maxBodySize = 1024 * 1024;
    uint64_t maxMessageSize = 256ULL * 1024 * 1024;

    // Connections served at once; above it a new one is accepted and closed
    // at once, so that a flood cannot exhaust the process's descriptors.
    size_t maxConnections = 256;

    // Serve only peers of the same user: right after accept, before any byte
    // is read, a loopback peer whose socket belongs to another uid than ours
    // (or root's), or whose owner cannot be found, is closed at once.
    bool sameUserOnly = false;

    // Time limits in milliseconds; 0 switches one off. A connection past one
    // is closed without an answer.
    int tlsHandshakeTimeoutMs = 10000;   // the TLS handshake, from the accept
    int requestTimeoutMs = 10000;        // a request (head and body), from its first byte;
                                         // the first one from the connection's start
    int keepAliveTimeoutMs = 60000;      // an HTTP connection waiting for its next request
    int webSocketIdleTimeoutMs = 60000;  // a WebSocket receiving nothing (per connection:
                                         // Connection::SetIdleTimeout)
};

}  // namespace http
