#include "protocol/family_session.h"

#include <wx/string.h>

#include <cstdlib>
#include <cstring>

#include "protocol/families.h"
#include "support/wait.h"
#include "wtc/dispatch.h"
#include "wtc/session.h"
#include "wtc/unanswered_frame.h"
#include "wtc/worker.h"

namespace protocol_tests {

namespace {

const char* ProbeFamily(Worker* worker, util::BufferReader&, unsigned int* length) {
    wtc::Session::ClientProgram program;
    worker->WithSession(
        [&](http::Connection&, wtc::Session& session) { program = session.GetClientProgram(); });
    const std::string text = "cp=" + std::to_string(worker->GetCodePage()) +
                             ";v=" + std::to_string(program.expectedVersion) +
                             ";a=" + std::string(program.downloadAddress.utf8_str());
    char* block = static_cast<char*>(malloc(text.size() + 1));
    memcpy(block, text.c_str(), text.size() + 1);
    *length = static_cast<unsigned int>(text.size() + 1);
    return block;
}

}  // namespace

void FamilySession::SetUp() {
    wtcRegisterFamilies(agent.agent->Families());
    agent.agent->Families().Set(kProbeFamily, ProbeFamily);
    ASSERT_TRUE(agent.started);
    ASSERT_TRUE(agent.OpenSession(client, false, GetParam()));
}

void FamilySession::TearDown() {
    client.Close();
    // Workers are detached: every one must have ended with the connection.
    EXPECT_TRUE(testing_support::Eventually([this] { return agent.agent->LiveWorkers() == 0; }));
}

void FamilySession::SendOn(testing_support::TestClient& on, int requestId, int family,
                           const std::string& rest) {
    std::string frame;
    if (GetParam() == 1) {
        frame += U16(kWorkerId);
    }
    frame += U16(static_cast<unsigned int>(requestId)) + U16(static_cast<unsigned int>(family));
    ASSERT_TRUE(on.SendFrame(http::Message::Binary, frame + rest));
}

std::string FamilySession::AnswerOn(testing_support::TestClient& on, int requestId) {
    testing_support::Frame frame;
    if (!on.ReadFrame(frame) || frame.opcode != http::Message::Binary) {
        return "<no answer>";
    }
    std::string header = GetParam() == 1 ? U16(kWorkerId) : "";
    header += U16(static_cast<unsigned int>(requestId));
    const std::string& payload = frame.payload;
    if (payload.compare(0, header.size(), header) != 0 || payload.size() < header.size() + 4) {
        return "<no answer>";
    }
    const std::string block = payload.substr(header.size() + 4);
    const auto* n = reinterpret_cast<const unsigned char*>(payload.data() + header.size());
    const size_t length = (size_t{n[0]} << 24) | (size_t{n[1]} << 16) | (size_t{n[2]} << 8) | n[3];
    return length == block.size() ? block : "<bad length>";
}

std::string FamilySession::Probe(int requestId) {
    std::string answer = Ask(requestId, kProbeFamily, "");
    if (!answer.empty() && answer.back() == '\0') {
        answer.pop_back();
    }
    return answer;
}

void FamilySession::ExpectNoAnswer(int family, const std::string& rest) {
    Send(nextSilent_, family, rest);
    // The Windows program answers such a frame with a fixed text (without a
    // terminator, unlike the families' texts); the Linux one says nothing.
    if (const char* unanswered = _wtcUnansweredFrameText()) {
        EXPECT_EQ(Answer(nextSilent_), unanswered) << "family " << family;
    }
    const int probe = nextSilent_ + 1;
    nextSilent_ += 2;
    EXPECT_EQ(Probe(probe).rfind("cp=", 0), 0u) << "an answer came for family " << family;
}

}  // namespace protocol_tests
