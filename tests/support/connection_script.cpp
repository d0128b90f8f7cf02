#include "support/connection_script.h"

#include <algorithm>
#include <memory>

#include "http/connection.h"
#include "http/context.h"
#include "http/message.h"
#include "http/request.h"
#include "http/response.h"
#include "support/memory_channel.h"

namespace testing_support {

namespace {

bool Answer(http::Connection* connection, http::Request* request) {
    if (request->GetMethod().empty()) {
        return connection->Send(http::Response(connection, request, http::Status::BadRequest));
    }
    // No date or other changing header: runs are compared byte for byte.
    http::Response response(connection, request, http::Status::OK);
    const std::string body = (request->GetMethod() + " " + request->GetUri()).utf8_string();
    response.AppendBody(body.data(), body.size());
    response.GetHeaders().Set("Content-Length", wxString::Format("%zu", body.size()));
    return connection->Send(response);
}

}  // namespace

ConnectionRun RunConnection(const std::vector<std::string>& chunks, size_t failAt,
                            uint64_t messageLimit) {
    ConnectionRun run;
    http::Context context;
    context.documentRoot = "/nonexistent/quorix-document-root";
    context.maxMessageSize = messageLimit;
    context.maxHeadSize = 4096;
    context.maxBodySize = 4096;
    // Memory never waits: no time limit may end a run that a slow machine
    // happens to stretch.
    context.tlsHandshakeTimeoutMs = 0;
    context.requestTimeoutMs = 0;
    context.keepAliveTimeoutMs = 0;
    context.webSocketIdleTimeoutMs = 0;
    context.onRequest = [&run](http::Connection* c, http::Request* r) {
        run.events.push_back("request " + r->GetMethod().utf8_string() + " " +
                             r->GetUri().utf8_string());
        return Answer(c, r);
    };
    context.onConnect = [&run](http::Connection*, http::Request*) {
        run.events.push_back("connect");
        return true;
    };
    context.onReady = [&run](http::Connection*) { run.events.push_back("ready"); };
    context.onMessage = [&run](http::Connection* c, http::Message* m) {
        run.events.push_back("message " + std::to_string(m->GetOpcode()) + " " +
                             std::string(reinterpret_cast<const char*>(m->Bytes()), m->Length()));
        c->Send(*m);
    };
    context.onClose = [&run](http::Connection*) { run.events.push_back("close"); };
    context.onCloseConnection = [&run](http::Server*, http::Connection*) {
        run.events.push_back("end");
    };

    auto memory = std::make_unique<MemoryChannel>(chunks);
    MemoryChannel* output = memory.get();
    auto failing = std::make_unique<FailingChannel>(std::move(memory), failAt);
    FailingChannel* counter = failing.get();
    {
        http::Connection connection(context, std::move(failing));
        connection.Serve();
        run.output = output->Output();
        run.operations = counter->Operations();
    }
    return run;
}

std::string IncoherenceOf(const ConnectionRun& run) {
    const auto& e = run.events;
    const auto count = [&](const std::string& name) {
        return std::count(e.begin(), e.end(), name);
    };
    const auto position = [&](const std::string& name) {
        return static_cast<size_t>(std::find(e.begin(), e.end(), name) - e.begin());
    };
    if (count("end") != 1 || e.back() != "end") {
        return "\"end\" is not once and last";
    }
    const bool ready = count("ready") > 0;
    if (count("ready") > 1 || count("close") != (ready ? 1 : 0)) {
        return "\"close\" does not match \"ready\"";
    }
    if (ready && (position("close") + 2 != e.size() || position("connect") > position("ready"))) {
        return "\"close\" or \"ready\" out of place";
    }
    for (size_t i = 0; i < e.size(); ++i) {
        if (e[i].rfind("message ", 0) == 0 && (!ready || i < position("ready"))) {
            return "a message outside the WebSocket";
        }
    }
    return std::string();
}

bool IsPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

bool IsPrefix(const std::string& part, const std::string& whole) {
    return whole.compare(0, part.size(), part) == 0 && part.size() <= whole.size();
}

}  // namespace testing_support
