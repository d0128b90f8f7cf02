// The information family through real frames: the session's text encoding,
// the client program values, the worker's end on CLOSE, reading failures;
// and the TCP family, which this build does not route.
#include "protocol/family_session.h"
#include "support/wait.h"
#include "wtc/worker.h"

namespace protocol_tests {
namespace {

constexpr int kInfo = 111;
const std::string kTrue = Text("{\"response\": true}");
const std::string kFalse = Text("{\"response\": false}");

std::string Encoding(const std::string& nameField) {
    return U16(0) + nameField;
}

using InfoFamily = FamilySession;

TEST_P(InfoFamily, OnlyTheWordUtf8InAnyCaseSelectsUtf8) {
    EXPECT_EQ(Probe(1), "cp=0;v=0;a=");
    struct Case {
        std::string field;
        int codePage;
    };
    const Case cases[] = {
        {Str("utf8"), 65001}, {Str("UTF8"), 65001}, {Str("uTf8"), 65001},
        {Str("utf-8"), 0},    {Str("UTF-8"), 0},    {Str("utf8 "), 0},
        {Str("utf16"), 0},    {Str(""), 0},         {U16(0), 0},  // the empty string
    };
    int id = 10;
    for (const Case& c : cases) {
        // From UTF-8 each time, so that 0 is set and not merely kept.
        ASSERT_EQ(Ask(id++, kInfo, Encoding(Str("utf8"))), kTrue);
        ASSERT_EQ(Probe(id++), "cp=65001;v=0;a=");
        EXPECT_EQ(Ask(id++, kInfo, Encoding(c.field)), kTrue);
        EXPECT_EQ(Probe(id++), "cp=" + std::to_string(c.codePage) + ";v=0;a=")
            << "name field of " << c.field.size() << " bytes";
    }
}

TEST_P(InfoFamily, TheClientProgramValuesAreStoredOnlyWhenBothFieldsArrive) {
    ASSERT_EQ(Ask(1, kInfo, Encoding(Str("utf8"))), kTrue);
    // The address is read with the session's encoding (UTF-8 here).
    EXPECT_EQ(Ask(2, kInfo, U16(1) + U32(0x01020304) + Str("https://erp.example.com/t\xC3\xA8")),
              kTrue);
    EXPECT_EQ(Probe(3), "cp=65001;v=16909060;a=https://erp.example.com/t\xC3\xA8");
    // Later values replace earlier ones.
    EXPECT_EQ(Ask(4, kInfo, U16(1) + U32(7) + Str("https://b.example/tarvo.zip")), kTrue);
    EXPECT_EQ(Probe(5), "cp=65001;v=7;a=https://b.example/tarvo.zip");
    // A version without an address, or a short version, changes nothing.
    EXPECT_EQ(Ask(6, kInfo, U16(1) + U32(9)), kFalse);
    EXPECT_EQ(Ask(7, kInfo, U16(1) + U32(9) + U16(40) + "short"), kFalse);
    EXPECT_EQ(Ask(8, kInfo, U16(1) + Bytes({0, 0, 9})), kFalse);
    EXPECT_EQ(Probe(9), "cp=65001;v=7;a=https://b.example/tarvo.zip");
}

TEST_P(InfoFamily, UnreadableFramesAnswerFalseAndUnknownCommandsNothing) {
    const std::string unreadable[] = {
        "",                        // no command number
        Bytes({0}),                // half a command number
        U16(0),                    // ENCODING without its name
        U16(0) + Bytes({0}),       // half a prefix
        U16(0) + U16(6) + "utf8",  // a prefix longer than the frame
    };
    int id = 1;
    for (const std::string& rest : unreadable) {
        EXPECT_EQ(Ask(id++, kInfo, rest), kFalse) << "frame of " << rest.size() << " bytes";
    }
    EXPECT_EQ(Probe(id++), "cp=0;v=0;a=");
    ExpectNoAnswer(kInfo, U16(3));
    ExpectNoAnswer(kInfo, U16(0xFFFF) + Str("utf8"));
}

TEST_P(InfoFamily, CloseAnswersThenEndsTheWorkerAndTheNextFrameGetsAFreshOne) {
    ASSERT_EQ(Ask(1, kInfo, Encoding(Str("utf8"))), kTrue);
    ASSERT_EQ(Ask(2, kInfo, U16(1) + U32(3) + Str("https://a.example/x.zip")), kTrue);
    ASSERT_EQ(agent.agent->LiveWorkers(), 1);
    EXPECT_EQ(Ask(3, kInfo, U16(2)), kTrue);
    // A new worker starts from code page 0; the client program values belong
    // to the connection and stay.
    EXPECT_EQ(Probe(4), "cp=0;v=3;a=https://a.example/x.zip");
    // The closed worker has ended: only the new one is left.
    EXPECT_TRUE(testing_support::Eventually([this] { return agent.agent->LiveWorkers() == 1; }));
    // The session goes on with the new worker.
    EXPECT_EQ(Ask(5, kInfo, Encoding(Str("UTF8"))), kTrue);
    EXPECT_EQ(Probe(6), "cp=65001;v=3;a=https://a.example/x.zip");
}

TEST_P(InfoFamily, AFrameRightBehindCloseIsStillAnswered) {
    ASSERT_EQ(Ask(1, kInfo, Encoding(Str("utf8"))), kTrue);
    std::string prefix = GetParam() == 1 ? U16(kWorkerId) : "";
    ASSERT_TRUE(client.SendRaw(testing_support::TestClient::EncodeFrame(
                                   http::Message::Binary, prefix + U16(2) + U16(kInfo) + U16(2)) +
                               testing_support::TestClient::EncodeFrame(
                                   http::Message::Binary, prefix + U16(3) + U16(kProbeFamily))));
    EXPECT_EQ(Answer(2), kTrue);
    // Whichever worker took it, the probe is not lost.
    const std::string probe = Answer(3);
    EXPECT_TRUE(probe == Text("cp=0;v=0;a=") || probe == Text("cp=65001;v=0;a=")) << probe;
}

TEST_P(InfoFamily, TheTcpFamilyIsNotRoutedByThisBuild) {
    ExpectNoAnswer(7, U16(4) + U32(0xFFFFFFFF));                     // CLOSE
    ExpectNoAnswer(7, U16(1) + Str("127.0.0.1") + U16(1) + U32(0));  // CONNECT
}

INSTANTIATE_TEST_SUITE_P(Protocols, InfoFamily, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
