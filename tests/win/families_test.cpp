// The Windows program's routing of the command families, through real frames:
// the TCP, registry and media families are routed (a raw connection opened,
// read and closed by a page), and the families it leaves out get the fixed
// answer of any unknown family.
#include "json/json.h"
#include "protocol/family_session.h"
#include "protocol/tcp_fixture.h"

namespace protocol_tests {
namespace {

constexpr int kTcp = 7;

using WindowsFamilies = FamilySession;

TEST_P(WindowsFamilies, APageOpensReadsAndClosesATcpConnection) {
    Listener listener;
    std::string answer = Ask(1, kTcp, U16(1) + Str("127.0.0.1") + U16(listener.port) + U32(5));
    ASSERT_FALSE(answer.empty());
    answer.pop_back();  // the terminator
    util::JsonValue json;
    ASSERT_EQ(util::JsonReader::Parse(wxString::FromUTF8(answer.c_str()), json, false), 0)
        << answer;
    ASSERT_TRUE(json["response"].AsBool()) << answer;
    const unsigned int handle = static_cast<unsigned int>(json["handle"].AsInt64(kTcpNoHandle));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    // Nothing within its second: status 0 alone (a binary answer, which an
    // unrouted family could not give).
    EXPECT_EQ(Ask(2, kTcp, U16(3) + U32(handle) + U32(8) + U32(1)), U32(0));
    ASSERT_EQ(portability::SendSome(peer, "hi", 2), 2);
    EXPECT_EQ(Ask(3, kTcp, U16(3) + U32(handle) + U32(8) + U32(5)), U32(1) + U32(2) + "hi");
    EXPECT_EQ(Ask(4, kTcp, U16(2) + U32(handle) + Str("ok") + U32(5)), kTrue);
    char got[4] = {};
    EXPECT_EQ(portability::ReceiveSome(peer, got, sizeof got), 2);
    EXPECT_EQ(std::string(got, 2), "ok");
    EXPECT_EQ(Ask(5, kTcp, U16(4) + U32(handle)), kTrue);
    EXPECT_EQ(Ask(6, kTcp, U16(3) + U32(handle) + U32(8) + U32(1)), U32(0));
    portability::CloseSocket(peer);
}

TEST_P(WindowsFamilies, RegistryAndMediaAreRoutedAndComObjectsAreAnsweredAsUnknown) {
    // Answers only their handlers give: a CLOSE KEY without its key and a
    // PLAY SOUND without its flags.
    EXPECT_EQ(Ask(1, 3, U16(1)), Text("{\"response\": -1}"));
    EXPECT_EQ(Ask(2, 8, U16(1) + Str("x")), Text("{\"response\": false, \"status\": 0}"));
    // The dispatcher's text, which carries no terminator.
    for (const int family : {9, 4242}) {
        EXPECT_EQ(Ask(family, family, U16(1) + Str("x")), "{\"response\": false}") << family;
    }
    EXPECT_EQ(Probe(1), "cp=0;v=0;a=");
}

INSTANTIATE_TEST_SUITE_P(Protocols, WindowsFamilies, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
