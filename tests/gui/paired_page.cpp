#include "gui/paired_page.h"

#include "http/message.h"
#include "support/page_session.h"

namespace gui_tests {

std::string U16(unsigned int value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}
std::string U32(unsigned int value) {
    return U16(value >> 16) + U16(value & 0xFFFF);
}
std::string Str(const std::string& bytes) {
    return U16(static_cast<unsigned int>(bytes.size() + 1)) + bytes + std::string(1, '\0');
}
std::string LargeStr(const std::string& bytes) {
    return U32(static_cast<unsigned int>(bytes.size() + 1)) + bytes + std::string(1, '\0');
}

void StorePairing(AgentProcess& agent, const std::string& name) {
    agent.home.Write(".Quorix", agent.SettingsFile() + "IdentifiedServerKey=" + name +
                                    "IdentifiedKey0123456789\n"
                                    "AnonymousServerKey=" +
                                    name + "AnonymousKey0123456789\nHuxj88hA=srv-" + name +
                                    ";\nPairingOrigins=srv-" + name +
                                    "=https://erp.example.com;\n");
}

bool OpenPairedSession(const AgentProcess& agent, const std::string& name,
                       testing_support::TestClient& client) {
    testing_support::PageOptions page;
    page.pairingId = "srv-" + name;
    page.version = "";  // protocol version 0
    page.identifiedKey = name + "IdentifiedKey0123456789";
    page.anonymousKey = name + "AnonymousKey0123456789";
    return client.Connect(agent.boundTls, true) && testing_support::UpgradeAsPage(client, page) &&
           testing_support::AnswerChallenge(client, testing_support::SendOpening(client, page)) ==
               "OK";
}

std::string Ask(testing_support::TestClient& client, int requestId, int family,
                const std::string& rest) {
    const std::string head = U16(static_cast<unsigned int>(requestId));
    if (!client.SendFrame(http::Message::Binary,
                          head + U16(static_cast<unsigned int>(family)) + rest)) {
        return "<not sent>";
    }
    testing_support::Frame frame;
    if (!client.ReadFrame(frame) || frame.payload.size() < 6 ||
        frame.payload.compare(0, 2, head) != 0) {
        return "<no answer>";
    }
    return frame.payload.substr(6);
}

}  // namespace gui_tests
