// A client of the system's own HTTP stack (WinHTTP), as other Windows
// programs reach the agent: GETs https://<host>:<port>/ping with the
// system's default certificate checks (no option relaxes them) and prints
// "status <code> <body>", or "errore <code>" when the request fails (12175:
// the server certificate is not trusted). Exit status 0 only for a 200.
//     winhttp_ping.exe <tls port> [host, 127.0.0.1 when left out]
#include <windows.h>
// (kept apart so that include sorting leaves the order)
#include <winhttp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A WinHTTP handle, closed with the object.
class Handle {
  public:
    explicit Handle(HINTERNET handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != nullptr) {
            WinHttpCloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HINTERNET Get() const { return handle_; }

  private:
    HINTERNET handle_;
};

int Failed() {
    std::printf("errore %lu\n", static_cast<unsigned long>(GetLastError()));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const long port = argc == 2 || argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (port <= 0 || port > 65535) {
        std::printf("uso: winhttp_ping <porta TLS> [host]\n");
        return 2;
    }
    std::wstring host = L"127.0.0.1";
    if (argc == 3) {
        host.assign(argv[2], argv[2] + std::strlen(argv[2]));
    }
    const Handle session(WinHttpOpen(L"winhttp_ping", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (session.Get() == nullptr) {
        return Failed();
    }
    const Handle connection(
        WinHttpConnect(session.Get(), host.c_str(), static_cast<INTERNET_PORT>(port), 0));
    if (connection.Get() == nullptr) {
        return Failed();
    }
    const Handle request(WinHttpOpenRequest(connection.Get(), L"GET", L"/ping", nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            WINHTTP_FLAG_SECURE));
    if (request.Get() == nullptr ||
        !WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.Get(), nullptr)) {
        return Failed();
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return Failed();
    }
    std::string body;
    for (;;) {
        char block[512];
        DWORD read = 0;
        if (!WinHttpReadData(request.Get(), block, sizeof block, &read)) {
            return Failed();
        }
        if (read == 0) {
            break;
        }
        body.append(block, read);
    }
    std::printf("status %lu %s\n", static_cast<unsigned long>(status), body.c_str());
    return status == 200 ? 0 : 1;
}
