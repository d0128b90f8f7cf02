#include "support/page_session.h"

#include "util/auth.h"

namespace testing_support {

namespace {
const char kClientKey[] = "pageKey0123456789xyz";
}

bool UpgradeAsPage(TestClient& client, const PageOptions& page) {
    const std::string head = client.Upgrade(
        "dGhlIHNhbXBsZSBub25jZQ==", page.origin.empty() ? "" : "Origin: " + page.origin + "\r\n");
    Frame greeting;
    return head.find(" 101 ") != std::string::npos && client.ReadFrame(greeting);
}

std::string SendOpening(TestClient& client, const PageOptions& page) {
    const std::string check = std::string("QRX1") + kClientKey;
    const std::string& key = page.pairingId.empty() ? page.anonymousKey : page.identifiedKey;
    std::string opening = util::auth::Encode(key.c_str(), check.data(), check.size());
    if (!page.version.empty()) {
        opening += "," + page.version;
    }
    if (!page.pairingId.empty()) {
        const std::string identity = "{\"pid\": \"" + page.pairingId +
                                     "\", \"servername\": \"ERP " + page.pairingId +
                                     "\", \"username\": \"Anna\", \"loginname\": \"anna\"}";
        opening += ",idt=" +
                   util::auth::Encode(page.identifiedKey.c_str(), identity.data(), identity.size());
    }
    if (!page.capabilities.empty()) {
        opening += "," + page.capabilities;
    }
    Frame challenge;
    if (!client.SendFrame(1, opening) || !client.ReadFrame(challenge)) {
        return std::string();
    }
    return util::auth::Decode(kClientKey, challenge.payload.data(), challenge.payload.size());
}

std::string AnswerChallenge(TestClient& client, const std::string& challenge, bool right) {
    if (challenge.size() != 264 || challenge.rfind("QRXCHAL:", 0) != 0) {
        return "bad challenge: " + challenge;
    }
    std::string answer = challenge.substr(8);
    if (!right) {
        answer[0] = answer[0] == 'a' ? 'b' : 'a';
    }
    client.SendFrame(1, answer);
    std::string replies;
    for (;;) {
        Frame reply;
        if (!client.ReadFrame(reply)) {
            return replies + (replies.empty() ? "" : ",") + "<none>";
        }
        replies += (replies.empty() ? "" : ",") + reply.payload;
        if (reply.payload != "WAITING") {
            return replies;
        }
    }
}

}  // namespace testing_support
