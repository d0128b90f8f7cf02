// A real server on 127.0.0.1 (plain or TLS, on a port the system chose) whose
// callbacks record what happened, for the loopback tests.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "http/connection.h"
#include "http/context.h"
#include "http/message.h"
#include "http/request.h"
#include "http/response.h"
#include "http/server.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/test_client.h"
#include "support/wait.h"

namespace http_tests {

using testing_support::EventCounter;
using testing_support::Frame;
using testing_support::TestClient;

struct Received {
    http::Message::Opcode opcode;
    std::string data;
};

class ServerHarness {
  public:
    explicit ServerHarness(bool tls) : tls_(tls) {
        context.port = 0;
        context.documentRoot = wxString::FromUTF8(dir.Path());
        if (tls) {
            certificate = dir.File("server.pem");
            EXPECT_TRUE(testing_support::WriteSelfSignedPem(certificate));
            context.certificateFile = wxString::FromUTF8(certificate);
        }
        context.onMessage = [this](http::Connection* c, http::Message* m) {
            {
                std::lock_guard<std::mutex> guard(mutex);
                received.push_back(
                    {m->GetOpcode(),
                     std::string(reinterpret_cast<const char*>(m->Bytes()), m->Length())});
            }
            if (echo) {
                c->Send(*m);
            }
            messages.Add();
        };
        context.onReady = [this](http::Connection*) { ready.Add(); };
        context.onClose = [this](http::Connection*) { closed.Add(); };
        context.onCloseConnection = [this](http::Server*, http::Connection*) { ended.Add(); };
        context.onServerError = [this](http::Server*) { serverErrors.Add(); };
    }
    ~ServerHarness() { server.Stop(); }

    bool Start() { return server.Start(&context); }
    unsigned short Port() const { return server.GetPort(); }
    bool Connect(TestClient& client) { return client.Connect(Port(), tls_); }
    std::vector<Received> Messages() {
        std::lock_guard<std::mutex> guard(mutex);
        return received;
    }

    testing_support::TempDir dir;
    std::string certificate;
    http::Context context;
    http::Server server;
    bool echo = true;
    std::mutex mutex;
    std::vector<Received> received;
    EventCounter messages, ready, closed, ended, serverErrors;

  private:
    bool tls_;
};

}  // namespace http_tests
