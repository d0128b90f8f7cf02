// The agent's two local servers (plain and TLS) on 127.0.0.1 with upward port
// scans, the agent's server callbacks and its HTTP endpoints.
#pragma once

#include <functional>

#include "http/connection.h"
#include "http/message.h"
#include "http/request.h"
#include "http/server.h"

// Binds the plain server from port upwards and the TLS server from sslport
// upwards (65535 is never bound); sets g_port and g_sslport. True only when
// both listen. Main thread.
bool wtcStartListening(const char* address, unsigned short port, unsigned short sslport,
                       const char* certificateFile);
// Stops both servers (every connection closed and joined) and forgets them.
void wtcStopListening();
// Sends a restart (restart true) or stop request to the agents on the 21 TLS
// ports from port upwards.
void wtcCloseAll(unsigned short port, bool restart);

// How the agent is asked to end (a server failure, a stop or restart request):
// the application hands the request to its main thread. Safe from any thread.
void wtcSetExitRequestHandler(std::function<void()> handler);

// Session opening: every message of a WebSocket that is not yet admitted goes
// here (on the connection's thread). Without an opener such messages are
// dropped.
using wtcSessionOpener = std::function<void(http::Connection*, http::Message*)>;
void wtcSetSessionOpener(wtcSessionOpener opener);
// Admits the connection's session with the given protocol version: from now
// on its messages are command frames for its workers.
void wtcAdmitSession(http::Connection* connection, int protocolVersion);

// The server callbacks.
void _wtcOpenConnectionHandler(http::Server* server, http::Connection* connection);
void _wtcCloseConnectionHandler(http::Server* server, http::Connection* connection);
bool _wtcRequestHandler(http::Connection* connection, http::Request* request);
bool _wtcConnectHandler(http::Connection* connection, http::Request* request);
void _wtcReadyHandler(http::Connection* connection);
void _wtcMessageHandler(http::Connection* connection, http::Message* message);
void _wtcCloseHandler(http::Connection* connection);
void _wtcServerErrorHandler(http::Server* server);
