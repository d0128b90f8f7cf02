// The page's side of session opening, as the page library does it: tokens
// wrapped with the shared keys, the challenge answered, the replies read.
#pragma once

#include <string>

#include "support/test_client.h"

namespace testing_support {

struct PageOptions {
    std::string origin = "https://erp.example.com";  // empty: no Origin header
    std::string pairingId = "srv-1";  // empty: a server that does not identify itself
    std::string version = "ver=1";    // empty: no version token
    std::string capabilities;         // e.g. "cap=printing"; empty: no such token
    std::string identifiedKey;        // the two shared keys
    std::string anonymousKey;
};

// Upgrades a connected client (sending the Origin) and reads the greeting.
bool UpgradeAsPage(TestClient& client, const PageOptions& page);
// Sends the opening message and returns the decoded challenge ("" when none
// came).
std::string SendOpening(TestClient& client, const PageOptions& page);
// Answers the challenge (optionally wrongly) and returns the replies that
// follow, joined by "," ("WAITING,OK", "KO", ...); "<none>" marks a missing one.
std::string AnswerChallenge(TestClient& client, const std::string& challenge, bool right = true);

}  // namespace testing_support
