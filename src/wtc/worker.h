// The per-session executor: a thread with a queue of command frames, run one
// at a time; and the holder of the state that command families keep between
// commands (text encoding, and later printer state, transfer and listing slots).
#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "http/connection.h"
#include "http/message.h"

namespace print {
class Printer;
class PrinterCache;
}  // namespace print

namespace wtc {
class AgentServices;
class Desk;
class Session;
class SessionGrants;

// What a command family keeps for one session between its commands (slots,
// open files). The worker releases it, with whatever it holds, when its thread
// ends: when the WebSocket closes, nothing of it stays behind.
class FamilyState {
  public:
    virtual ~FamilyState() = default;
    // Whether the worker keeps its thread while idle with this state (a
    // family's open jobs and files stay with the thread that opened them);
    // plain bookkeeping answers false.
    virtual bool KeepsThread() const { return true; }
};
}  // namespace wtc

class Worker : public std::enable_shared_from_this<Worker> {
  public:
    // The frame that ends a worker when it reaches the front of its queue.
    static bool IsExitFrame(const wxMemoryBuffer& frame);

    Worker(http::Connection* connection, unsigned short id,
           std::shared_ptr<wtc::AgentServices> services);
    virtual ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts the worker's detached thread; the thread keeps the worker alive
    // until it ends. False when the thread could not be started. A thread
    // that has waited the agent's worker idle time for a frame ends while the
    // worker keeps no command state that holds it (the Windows print
    // engine, a family's open files); the next frame starts a new one, so an
    // idle session holds no thread.
    bool Start();
    // Queues a copy of the frame's bytes.
    void Post(const wxMemoryBuffer& frame);
    // Runs a quick command (see FamilyTable::MarkQuick) at once on the
    // calling thread, the connection's own, when nothing of this worker is
    // queued or running, no command state ties the worker to its thread and
    // the command gate settles it without asking the user: a small command
    // then costs no hand-off between threads. Its answer leaves at once, so
    // the caller keeps frames that have more input behind them for the
    // worker's thread. False when it did not run it; the caller posts it.
    bool RunQuickFrameHere(const wxMemoryBuffer& frame, int protocol);
    // Detaches the worker from its connection and tells its thread to end. A
    // command that is running finishes, but its answer is not sent. When Close
    // returns, the worker no longer touches the connection.
    virtual void Close();

    unsigned short GetId() const { return id_; }
    bool HasConnection() const;
    // Sends a message on the connection while the worker still has one.
    bool Send(const http::Message& message);
    // Runs fn with the connection and its session while the worker still has
    // them (the connection cannot go away meanwhile); false otherwise.
    bool WithSession(const std::function<void(http::Connection&, wtc::Session&)>& fn);

    // The session text encoding: 0 (local) at start, 65001 (UTF-8).
    int GetCodePage() const { return codePage_; }
    void SetCodePage(int codePage) { codePage_ = codePage; }
    std::string EncodeString(const wxString& text) const;
    wxString DecodeString(const char* text) const;

    // The session identifier given to started programs as "ZNR_PID": process
    // id, worker address and a random number in upper-case hexadecimal,
    // computed on the first call and the same for the worker's life.
    wxString GetZNRPid();

    // The agent's desk: the one way a command reaches the user interface.
    wtc::Desk& GetDesk() const;
    wtc::AgentServices& GetServices() const { return *services_; }
    // What the session's commands may do (null: everything); taken from the
    // session with the first frame. Only the worker's own thread uses it.
    const std::shared_ptr<wtc::SessionGrants>& GetSessionGrants() const { return sessionGrants_; }
    // Whether the page is still there: the worker has its connection and
    // the peer has not gone.
    bool PageStillThere();

    // A family's state for this session: null until set; the worker owns it.
    // Only the worker's own thread (its commands) touches these.
    wtc::FamilyState* GetFamilyState(unsigned short family) const;
    wtc::FamilyState& SetFamilyState(unsigned short family,
                                     std::unique_ptr<wtc::FamilyState> state);

    // The session's printer: created on first use, dropped with the worker
    // (open jobs and their spool files with it).
    print::Printer& SessionPrinter();
    // The agent's printer description cache and last spool error.
    print::PrinterCache& GetPrinters() const;
    std::atomic<int>& GetLastSpoolErrNo() const;
    // The spool error the print family last reported to this session.
    int GetLastSpoolError() const { return lastSpoolError_; }
    void SetLastSpoolError(int error) { lastSpoolError_ = error; }

  protected:
    // The thread body: takes frames until the exit frame or a lost connection.
    void Entry();

  private:
    static constexpr int kTakeSpins = 4;
    void Push(std::string frame);
    bool StartThread();
    // The next frame; false when the thread is to end for idleness.
    bool Take(std::string& frame);
    // Whether an idle thread may end: no command left state that keeps it
    // (asked by the thread that runs a frame, or under the queue's lock while
    // none runs one: only that thread changes the state).
    bool MayEndThread() const;
    // Takes the session's grants for the gate, once; false without a
    // connection.
    bool TakeSessionGrants();
    // Handles one frame; false when the worker must end.
    bool HandleFrame(const wxMemoryBuffer& frame);
    // Whether the frame at the front of the queue is a quick command.
    bool NextFrameIsQuick(int protocol);
    // Whether a frame's bytes hold a quick command.
    bool IsQuickFrame(const char* bytes, size_t size, int protocol) const;
    static void AppendFrame(std::string& to, const http::Message& message);
    // Writes the held answers (connectionMutex_ held, connection_ set).
    bool FlushHeldLocked();
    static constexpr size_t kHeldAnswersLimit = 64 * 1024;
    void Finish();

    const std::shared_ptr<wtc::AgentServices> services_;
    mutable std::mutex connectionMutex_;  // guards connection_ and every use of it
    http::Connection* connection_;
    std::string heldAnswers_;  // under connectionMutex_: whole frames not written yet
    const unsigned short id_;
    // Frames as plain bytes: the toolkit's buffers count their references
    // without atomics and must not cross threads.
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::string> queue_;
    bool sleeping_ = false;          // under queueMutex_: Take waits for a notification
    bool threadRunning_ = false;     // under queueMutex_: a thread takes the frames
    bool threadBusy_ = false;        // under queueMutex_: the thread runs a frame
    bool runningHere_ = false;       // under queueMutex_: RunQuickFrameHere runs one
    std::atomic<size_t> queued_{0};  // queue_.size(), read without the lock
    int codePage_ = 0;
    std::once_flag znrPidOnce_;
    wxString znrPid_;
    std::map<unsigned short, std::unique_ptr<wtc::FamilyState>> familyStates_;
    std::shared_ptr<wtc::SessionGrants> sessionGrants_;

    // Declared after services_: the printer uses the agent's spool error.
    std::unique_ptr<print::Printer> printer_;
    int lastSpoolError_ = 0;
};
