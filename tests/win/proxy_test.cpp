// Transfers to other machines go through the proxy that the current user's
// registry names: the client program's values first, then the system's
// Internet settings. A listener on 127.0.0.1 plays the proxy and sees the
// absolute URL that only a proxy is sent.
#include <gtest/gtest.h>
#include <winsock2.h>
// (kept apart: windows.h after winsock2.h)
#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/client.h"
#include "portability/socket_ops.h"

namespace {

const wchar_t kClientKey[] = L"SOFTWARE\\Vantrel\\Morvik\\TARVO";
const wchar_t kInternetKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Answers every request with "proxied" and keeps the request lines.
class FakeProxy {
  public:
    FakeProxy() {
        portability::StartSockets();
        listener_ = portability::OpenStreamSocket(false);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeProxy() {
        portability::CloseSocket(listener_);  // ends an accept still waiting
        thread_.join();
    }
    unsigned short Port() const { return port_; }
    // The request line of the last request, which was kept before it was
    // answered.
    std::string LastRequestLine() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_.empty() ? std::string() : lines_.back();
    }

  private:
    void Serve() {
        for (;;) {
            const int peer = portability::AcceptSocket(listener_, nullptr);
            if (peer < 0) {
                return;  // the listener was closed
            }
            portability::SetReceiveTimeout(peer, 10000);
            std::string head;
            char chunk[1024];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const long got = portability::ReceiveSome(peer, chunk, sizeof chunk);
                if (got <= 0) {
                    break;
                }
                head.append(chunk, static_cast<size_t>(got));
            }
            {
                std::lock_guard<std::mutex> guard(lock_);
                lines_.push_back(head.substr(0, head.find("\r\n")));
            }
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied";
            portability::SendSome(peer, answer.data(), answer.size());
            portability::CloseSocket(peer);
        }
    }

    int listener_ = -1;
    unsigned short port_ = 0;
    std::mutex lock_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

void SetText(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void SetNumber(const wchar_t* key, const wchar_t* name, DWORD value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value),
              ERROR_SUCCESS);
}

std::string Fetch(const char* url) {
    wxMemoryBuffer body;
    if (!http::client::Get(url, nullptr, http::client::Options{}, body, 0)) {
        return "<failed>";
    }
    return std::string(static_cast<const char*>(body.GetData()), body.GetDataLen());
}

TEST(WindowsProxy, TheClientProgramsProxyComesFirstThenTheSystems) {
    // The client program's values.
    {
        FakeProxy proxy;
        SetText(kClientKey, L"Proxy", L"1");
        SetText(kClientKey, L"ProxyIndirizzo", L"127.0.0.1");
        SetText(kClientKey, L"ProxyPorta", std::to_wstring(proxy.Port()));
        EXPECT_EQ(Fetch("http://quorix-proxy-test.invalid/file.txt"), "proxied");
        EXPECT_EQ(proxy.LastRequestLine(),
                  "GET http://quorix-proxy-test.invalid/file.txt HTTP/1.1");
    }
    // Switched off there: the system's Internet settings.
    {
        FakeProxy proxy;
        SetText(kClientKey, L"Proxy", L"0");
        SetNumber(kInternetKey, L"ProxyEnable", 1);
        SetText(kInternetKey, L"ProxyServer", L"127.0.0.1:" + std::to_wstring(proxy.Port()));
        EXPECT_EQ(Fetch("http://quorix-proxy-test.invalid/other"), "proxied");
        EXPECT_EQ(proxy.LastRequestLine(), "GET http://quorix-proxy-test.invalid/other HTTP/1.1");
        // This machine's own servers are never reached through it.
        const std::string local = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/direct";
        EXPECT_EQ(Fetch(local.c_str()), "proxied");
        EXPECT_EQ(proxy.LastRequestLine(), "GET /direct HTTP/1.1");
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kInternetKey, L"ProxyEnable");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kInternetKey, L"ProxyServer");
    RegDeleteTreeW(HKEY_CURRENT_USER, kClientKey);
}

}  // namespace
