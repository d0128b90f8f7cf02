#include "wtc/listening.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <map>
#include <memory>
#include <mutex>

#include "service/instance.h"
#include "service/ports.h"

namespace {

std::unique_ptr<http::Context> _context, _sslContext;
std::unique_ptr<http::Server> _server, _sslServer;

std::mutex sExitMutex;
std::function<void()> sExitHandler;

void InstallCallbacks(http::Context& context) {
    context.onOpenConnection = _wtcOpenConnectionHandler;
    context.onCloseConnection = _wtcCloseConnectionHandler;
    context.onRequest = _wtcRequestHandler;
    context.onConnect = _wtcConnectHandler;
    context.onReady = _wtcReadyHandler;
    context.onMessage = _wtcMessageHandler;
    context.onClose = _wtcCloseHandler;
    context.onServerError = _wtcServerErrorHandler;
}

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

// Whether the PEM file holds a certificate and its private key. A file that
// does not load fails the TLS server on every port, so the scan is not even
// begun: it would bind and release each port up to 65534 in turn.
bool CertificateLoads(const wxString& file) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        return false;
    }
    const wxScopedCharBuffer path = file.fn_str();
    const bool ok = SSL_CTX_use_certificate_chain_file(context, path) == 1 &&
                    SSL_CTX_use_PrivateKey_file(context, path, SSL_FILETYPE_PEM) == 1 &&
                    SSL_CTX_check_private_key(context) == 1;
    SSL_CTX_free(context);
    ERR_clear_error();
    return ok;
}

}  // namespace

void wtcSetExitRequestHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> guard(sExitMutex);
    sExitHandler = std::move(handler);
}

void _wtcRequestExit() {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> guard(sExitMutex);
        handler = sExitHandler;
    }
    if (handler) {
        handler();
    }
}

bool wtcStartListening(const char* address, unsigned short port, unsigned short sslport,
                       const char* certificateFile) {
    if (_server && _server->IsListening()) {
        _server->Stop();
    }
    if (_sslServer && _sslServer->IsListening()) {
        _sslServer->Stop();
    }
    if (!_context) {
        _context = std::make_unique<http::Context>();
        _sslContext = std::make_unique<http::Context>();
    }
    const bool tls = certificateFile != nullptr && *certificateFile != '\0';
    _context->address = wxString::FromUTF8(address);
    if (tls) {
        _sslContext->address = wxString::FromUTF8(address);
        _sslContext->certificateFile = wxString::FromUTF8(certificateFile);
    }
    InstallCallbacks(*_context);
    InstallCallbacks(*_sslContext);
    if (!_server) {
        _server = std::make_unique<http::Server>();
        _sslServer = std::make_unique<http::Server>();
    }

    const unsigned short plainPort = ScanPorts(*_server, *_context, port);
    if (plainPort == 0) {
        return false;
    }
    g_port = plainPort;
    if (!tls || !CertificateLoads(_sslContext->certificateFile)) {
        return false;
    }
    const unsigned short tlsPort = ScanPorts(*_sslServer, *_sslContext, sslport);
    if (tlsPort == 0) {
        return false;
    }
    g_sslport = tlsPort;
    return true;
}

void wtcStopListening() {
    if (_server) {
        _server->Stop();
    }
    if (_sslServer) {
        _sslServer->Stop();
    }
    _server.reset();
    _sslServer.reset();
    _context.reset();
    _sslContext.reset();
}

void wtcCloseAll(unsigned short port, bool restart) {
    std::map<int, int> ports;
    for (int p = port; p <= port + 20; ++p) {
        ports[p] = p;
    }
    wtcRestartAll(ports, !restart);
}
