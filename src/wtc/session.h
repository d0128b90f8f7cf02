// The agent's state of one WebSocket connection: session opening, protocol
// version, the workers by identifier, and what the information family learns
// about the desktop client program.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "http/connection.h"
#include "wtc/capability.h"
#include "wtc/session_grants.h"

class Worker;

namespace wtc {

class Session : public http::ConnectionData {
  public:
    // Session opening state; touched by the connection's own thread only.
    wxString challenge;
    wxString firstToken;
    wxString origin;  // the upgrade request's Origin header
    // The capabilities the page asked for in its opening message; none: a
    // page that names none (it asks for everything, as before capabilities).
    std::optional<CapabilityMask> requestedCapabilities;

    // What the session's commands may do: set at admission (before any
    // command), read by the workers.
    std::shared_ptr<SessionGrants> grants;

    bool IsAuthenticated() const { return authenticated_.load(); }
    void SetAuthenticated(bool value) { authenticated_.store(value); }
    int GetProtocolVersion() const { return protocolVersion_.load(); }
    void SetProtocolVersion(int version) { protocolVersion_.store(version); }

    struct Identity {
        wxString pairingId, serverName, userName, loginName;
    };
    Identity GetIdentity() const;
    void SetIdentity(const Identity& identity);

    struct ClientProgram {
        int expectedVersion = 0;
        wxString downloadAddress;
    };
    ClientProgram GetClientProgram() const;
    void SetClientProgram(const ClientProgram& program);

    // The worker map. Workers are shared: a worker's own thread keeps it alive
    // until it ends, whoever else still holds it.
    std::shared_ptr<Worker> FindWorker(unsigned short id) const;
    void AddWorker(unsigned short id, std::shared_ptr<Worker> worker);
    // Removes the entry for id only when it is this very worker (or the
    // worker from the retired ones).
    bool RemoveWorker(unsigned short id, const Worker* worker);
    // Takes the worker out of the map, so that the next frame for id starts a
    // new one, while the retiring worker still finishes its last answer: until
    // it removes itself it stays the session's, so that closing the
    // connection still ends it before the connection goes.
    bool RetireWorker(unsigned short id, const Worker* worker);
    // Empties the map and the retired workers, handing back what was there.
    std::vector<std::shared_ptr<Worker>> TakeWorkers();
    size_t WorkerCount() const;

  private:
    std::atomic<bool> authenticated_{false};
    std::atomic<int> protocolVersion_{0};
    mutable std::mutex mutex_;  // guards everything below
    Identity identity_;
    ClientProgram clientProgram_;
    std::map<unsigned short, std::shared_ptr<Worker>> workers_;
    std::vector<std::shared_ptr<Worker>> retired_;
};

// Gives the connection its session; called on the connection's own thread
// when its WebSocket is ready, before anything else can look for it.
Session* wtcCreateSession(http::Connection* connection);
// The connection's session, or null before the WebSocket is ready.
Session* wtcGetSession(http::Connection* connection);

}  // namespace wtc
