// Liveness checks and stop/restart requests sent to other agents.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "pong_server.h"
#include "service/instance.h"

namespace {

INSTANCE On(unsigned short sslport) {
    INSTANCE record{};
    record.sslport = sslport;
    return record;
}

}  // namespace

TEST(InstanceLiveness, AnswerDecidesWhetherAnAgentIsAlive) {
    struct Case {
        std::string body;
        bool alive;
    };
    const Case cases[] = {
        {"pong", true},
        {"", true},
        {"po", true},
        {std::string("pong\0trailing", 13), true},
        {"pongs", false},
        {"ping", false},
        {"<html>400</html>", false},
    };
    for (const Case& c : cases) {
        PongServer server(c.body);
        const INSTANCE record = On(server.Port());
        EXPECT_EQ(wtcTestInstance(&record), c.alive) << "answer '" << c.body << "'";
        EXPECT_EQ(server.Requests().size(), 1u);
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_EQ(server.Requests()[0].substr(0, 20), "GET /ping HTTP/1.1\r\n");
    }
}

TEST(InstanceLiveness, NoAgentMeansNotAlive) {
    const INSTANCE closed = On(ClosedPort());
    EXPECT_FALSE(wtcTestInstance(&closed));
    EXPECT_FALSE(wtcTestInstance(nullptr));

    // The check speaks TLS only: a plain server answering "pong" is no agent.
    PongServer plain("pong", PongServer::Mode::Plain);
    const INSTANCE onPlain = On(plain.Port());
    EXPECT_FALSE(wtcTestInstance(&onPlain));

    // An agent that accepts but never answers is given up on (timeout).
    PongServer hung("pong", PongServer::Mode::Silent);
    const INSTANCE onHung = On(hung.Port());
    EXPECT_FALSE(wtcTestInstance(&onHung));
}

TEST(InstanceRestart, SendsTheControlRequestToEveryPort) {
    for (const bool stop : {true, false}) {
        PongServer first("ok");
        PongServer second("ok");
        // A port with nobody behind it does not stop the others.
        std::map<int, int> ports = {
            {1, first.Port()}, {2, ClosedPort()}, {3, second.Port()}, {4, 70000}};
        wtcRestartAll(ports, stop);

        const std::string line =
            stop ? "GET /wtc_stop HTTP/1.1\r\n" : "GET /wtc_restart HTTP/1.1\r\n";
        for (PongServer* server : {&first, &second}) {
            const auto requests = server->Requests();
            ASSERT_EQ(requests.size(), 1u) << (stop ? "stop" : "restart");
            EXPECT_EQ(requests[0].substr(0, line.size()), line);
            EXPECT_NE(requests[0].find("\r\nX-Quorix-Control: 1"), std::string::npos)
                << requests[0];
        }
    }
}
