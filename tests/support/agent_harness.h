// An agent with its real servers on ports the system chose and a certificate
// of its own. By default its sessions open with a test opener (the text
// message "admit:0" or "admit:1" admits the session with that protocol
// version and is answered "OK"); with realOpening the agent's own session
// opening runs, with the harness's keys and pairing store.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "support/test_client.h"
#include "wtc/agent.h"
#include "wtc/memory_pairing_store.h"

namespace testing_support {

struct AgentOptions {
    bool realOpening = false;
    std::shared_ptr<wtc::Desk> desk;  // null: everything is cancelled
    std::function<void()> onExitRequest;
    std::function<bool(const wxString&)> trustDownloadedProgram;  // null: nothing is started
    size_t maxWorkersPerSession = 64;
    int questionTimeoutMs = 120000;
    bool allowUnsecure = false;
    wtc::SessionOpener sessionOpener;           // replaces the test opener
    std::shared_ptr<wtc::Journal> journal;      // null: nothing is journaled
    wtc::PairingStore* pairingStore = nullptr;  // null: the harness's own (pairings)
};

// The two shared keys of the tests (the program's built-in defaults).
wtc::SessionKeys TestKeys();

class AgentHarness {
  public:
    explicit AgentHarness(AgentOptions options = AgentOptions());
    ~AgentHarness();

    unsigned short Port(bool tls) const;
    // Connects, upgrades (with the page's Origin header when origin is not
    // empty), reads the greeting and admits the session through the test
    // opener.
    bool OpenSession(TestClient& client, bool tls, int protocol, const std::string& origin = "");

    TempDir dir;
    wtc::MemoryPairingStore pairings;
    std::unique_ptr<wtc::Agent> agent;
    bool started = false;
};

}  // namespace testing_support
