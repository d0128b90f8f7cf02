#include "wtc/worker.h"

#include <wx/log.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>

#include "http/frame.h"
#include "http/sized_thread.h"
#include "logging/relay.h"
#include "print/printer.h"
#include "util/buffer.h"
#include "util/text_encoding.h"
#include "wtc/agent.h"
#include "wtc/command_gate.h"
#include "wtc/dispatch.h"
#include "wtc/session.h"

namespace {

// A number from 1 to 65535, from one generator for the whole process.
unsigned int RandomSessionNumber() {
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<unsigned int> range(1, 65535);
    std::lock_guard<std::mutex> guard(mutex);
    return range(generator);
}
}  // namespace

bool Worker::IsExitFrame(const wxMemoryBuffer& frame) {
    return frame.GetDataLen() == 4 && memcmp(frame.GetData(), "EXIT", 4) == 0;
}

Worker::Worker(http::Connection* connection, unsigned short id,
               std::shared_ptr<wtc::AgentServices> services)
    : services_(std::move(services)), connection_(connection), id_(id) {}

Worker::~Worker() = default;

wtc::Desk& Worker::GetDesk() const {
    return services_->GetDesk();
}

wtc::FamilyState* Worker::GetFamilyState(unsigned short family) const {
    const auto found = familyStates_.find(family);
    return found == familyStates_.end() ? nullptr : found->second.get();
}

wtc::FamilyState& Worker::SetFamilyState(unsigned short family,
                                         std::unique_ptr<wtc::FamilyState> state) {
    std::unique_ptr<wtc::FamilyState>& slot = familyStates_[family];
    slot = std::move(state);
    return *slot;
}

print::Printer& Worker::SessionPrinter() {
    if (!printer_) {
        printer_ = std::make_unique<print::Printer>(services_->LastSpoolErrNo());
    }
    return *printer_;
}

print::PrinterCache& Worker::GetPrinters() const {
    return services_->Printers();
}

std::atomic<int>& Worker::GetLastSpoolErrNo() const {
    return services_->LastSpoolErrNo();
}

bool Worker::Start() {
    {
        std::lock_guard<std::mutex> guard(queueMutex_);
        threadRunning_ = true;
    }
    if (StartThread()) {
        return true;
    }
    std::lock_guard<std::mutex> guard(queueMutex_);
    threadRunning_ = false;
    return false;
}

bool Worker::StartThread() {
    std::shared_ptr<Worker> self = shared_from_this();
    services_->WorkerStarted();
    // A sized stack: a session's worker reserves what its commands use, not
    // the system default of several megabytes.
    const bool started = http::SizedThread::StartDetached(http::SizedThread::kWorkerStack, [self] {
        self->Entry();
        self->services_->WorkerEnded();
    });
    if (!started) {
        services_->WorkerEnded();
    }
    return started;
}

void Worker::Post(const wxMemoryBuffer& frame) {
    Push(std::string(static_cast<const char*>(frame.GetData()), frame.GetDataLen()));
}

void Worker::Push(std::string frame) {
    bool sleeping = false;
    bool restart = false;
    {
        std::lock_guard<std::mutex> guard(queueMutex_);
        queue_.push_back(std::move(frame));
        queued_.store(queue_.size(), std::memory_order_release);
        sleeping = sleeping_;
        restart = !threadRunning_;
        threadRunning_ = true;
    }
    // A busy worker finds the frame when it looks again: waking only a
    // sleeping one saves a system call per frame.
    if (sleeping) {
        queueChanged_.notify_one();
    }
    if (restart && !StartThread()) {
        // Without a thread nothing would answer the session again.
        QX_LOG_ERROR("Impossibile riavviare il worker %hu", id_);
        Finish();
    }
}

bool Worker::Take(std::string& frame) {
    // A frame often follows the answer just sent within microseconds: look a
    // few times before going to sleep (a sleep and wake-up cost more).
    for (int spin = 0; spin < kTakeSpins && queued_.load(std::memory_order_acquire) == 0; ++spin) {
        std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(queueMutex_);
    threadBusy_ = false;
    // A frame queued while the connection's thread runs one waits for it.
    const auto ready = [this] { return !queue_.empty() && !runningHere_; };
    while (!ready()) {
        // The worker's state is read under the lock while no other thread
        // runs a frame: only the thread that runs one changes it. State that
        // keeps the thread is made only by frames this thread runs.
        const bool keptByState = !runningHere_ && !MayEndThread();
        sleeping_ = true;
        bool timedOut = false;
        if (keptByState) {
            queueChanged_.wait(lock);
        } else {
            timedOut = queueChanged_.wait_for(
                           lock, std::chrono::milliseconds(services_->WorkerIdleMs())) ==
                       std::cv_status::timeout;
        }
        sleeping_ = false;
        if (timedOut && queue_.empty() && !runningHere_ && MayEndThread()) {
            // Decided under the lock: the next Push sees no thread and
            // starts one.
            threadRunning_ = false;
            return false;
        }
    }
    frame = std::move(queue_.front());
    queue_.pop_front();
    queued_.store(queue_.size(), std::memory_order_release);
    threadBusy_ = true;
    return true;
}

bool Worker::RunQuickFrameHere(const wxMemoryBuffer& frame, int protocol) {
    if (!IsQuickFrame(static_cast<const char*>(frame.GetData()), frame.GetDataLen(), protocol)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(queueMutex_);
        if (!queue_.empty() || threadBusy_ || runningHere_) {
            return false;
        }
        runningHere_ = true;
    }
    // The frame's command and what it reads stand after the worker identifier
    // (protocol 1), the request identifier and the family number.
    util::BufferReader fields(frame, protocol == 1 ? 6 : 4);
    const auto* bytes =
        static_cast<const unsigned char*>(frame.GetData()) + (protocol == 1 ? 2 : 0);
    const auto family = static_cast<unsigned short>(bytes[2] << 8 | bytes[3]);
    // Only with a gate that cannot ask: a question would hold the
    // connection's thread. Should the pairing change between this look and
    // the gate's own, the gate still asks, here.
    const bool runs =
        TakeSessionGrants() && MayEndThread() && wtc::wtcGateSettlesAtOnce(*this, family, fields);
    if (runs) {
        HandleFrame(frame);
    }
    std::lock_guard<std::mutex> guard(queueMutex_);
    runningHere_ = false;
    // A frame queued meanwhile (an exit) is the thread's again. Nothing else
    // wakes it: a wake-up per command would cost what running here saves.
    if (!queue_.empty() && sleeping_) {
        queueChanged_.notify_one();
    }
    return runs;
}

bool Worker::MayEndThread() const {
    // The Windows print engine's device context stays with the thread that
    // made it; spool files and spooler handles go with any thread.
    if (printer_ && printer_->HasEngine()) {
        return false;
    }
    for (const auto& [family, state] : familyStates_) {
        if (state && state->KeepsThread()) {
            return false;
        }
    }
    return true;
}

bool Worker::HasConnection() const {
    std::lock_guard<std::mutex> guard(connectionMutex_);
    return connection_ != nullptr;
}

bool Worker::Send(const http::Message& message) {
    std::lock_guard<std::mutex> guard(connectionMutex_);
    if (connection_ == nullptr) {
        return false;
    }
    // Answers held back go first: nothing overtakes them.
    if (!heldAnswers_.empty()) {
        AppendFrame(heldAnswers_, message);
        return FlushHeldLocked();
    }
    return connection_->Send(message);
}

void Worker::AppendFrame(std::string& to, const http::Message& message) {
    to += http::BuildFrame(static_cast<uint8_t>(message.GetOpcode()), message.Bytes(),
                           message.Length());
}

bool Worker::FlushHeldLocked() {
    std::string held;
    held.swap(heldAnswers_);
    return connection_->Write(held.data(), static_cast<unsigned int>(held.size()));
}

bool Worker::NextFrameIsQuick(int protocol) {
    // The front frame's first bytes, copied: the family table is asked
    // without the queue's lock.
    char head[8];
    size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (queue_.empty()) {
            return false;
        }
        size = std::min(queue_.front().size(), sizeof head);
        memcpy(head, queue_.front().data(), size);
    }
    return IsQuickFrame(head, size, protocol);
}

bool Worker::IsQuickFrame(const char* data, size_t size, int protocol) const {
    // The family and command, after the worker identifier (protocol 1) and
    // the request identifier.
    const size_t at = protocol == 1 ? 4 : 2;
    if (size < at + 4) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data + at);
    const auto family = static_cast<unsigned short>(bytes[0] << 8 | bytes[1]);
    const auto command = static_cast<unsigned short>(bytes[2] << 8 | bytes[3]);
    return services_->Families().IsQuick(family, command);
}

bool Worker::WithSession(const std::function<void(http::Connection&, wtc::Session&)>& fn) {
    std::lock_guard<std::mutex> guard(connectionMutex_);
    wtc::Session* session = wtc::wtcGetSession(connection_);
    if (session == nullptr) {
        return false;
    }
    fn(*connection_, *session);
    return true;
}

bool Worker::PageStillThere() {
    bool there = false;
    WithSession(
        [&](http::Connection& connection, wtc::Session&) { there = !connection.PeerGone(); });
    return there;
}

void Worker::Close() {
    {
        std::lock_guard<std::mutex> guard(connectionMutex_);
        if (connection_ != nullptr) {
            if (wtc::Session* session = wtc::wtcGetSession(connection_)) {
                session->RemoveWorker(id_, this);
            }
            connection_ = nullptr;
        }
    }
    Push(std::string("EXIT", 4));
}

std::string Worker::EncodeString(const wxString& text) const {
    return util::EncodeSessionString(codePage_, text);
}

wxString Worker::DecodeString(const char* text) const {
    return util::DecodeSessionString(codePage_, text);
}

wxString Worker::GetZNRPid() {
    std::call_once(znrPidOnce_, [this] {
        // The address as a 64-bit number (a long has 32 bits on Windows).
        znrPid_ = wxString::Format(
            "%lX%llX%X", static_cast<unsigned long>(::getpid()),
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
            RandomSessionNumber());
    });
    return znrPid_;
}

void Worker::Entry() {
    std::string bytes;
    for (;;) {
        if (!Take(bytes)) {
            // Idle: the worker and its session go on without a thread.
            return;
        }
        if (bytes == "EXIT" || !HasConnection()) {
            break;
        }
        wxMemoryBuffer frame(bytes.size());
        frame.AppendData(bytes.data(), bytes.size());
        if (!HandleFrame(frame)) {
            break;
        }
    }
    // The session is over: files the families hold open are closed now, not
    // whenever the last holder of the worker lets it go.
    familyStates_.clear();
    Finish();
}

bool Worker::TakeSessionGrants() {
    return WithSession([this](http::Connection&, wtc::Session& s) {
        if (!sessionGrants_) {
            sessionGrants_ = s.grants;
        }
    });
}

bool Worker::HandleFrame(const wxMemoryBuffer& frame) {
    int protocol = 0;
    if (!WithSession([&](http::Connection&, wtc::Session& s) {
            protocol = s.GetProtocolVersion();
            if (!sessionGrants_) {
                sessionGrants_ = s.grants;
            }
        })) {
        return false;
    }
    util::BufferReader reader(frame, protocol == 1 ? 2 : 0);
    http::Message answer(http::Message::Binary);
    util::BufferWriter writer(answer.GetData());
    if (protocol == 1) {
        writer.AppendShort(id_);
    }
    const bool answered = wtcParseMessage(services_->Families(), this, reader, writer);
    // An answer waits while the next frame is already queued and quick: the
    // answers of a run of such frames leave in one write. A frame that may
    // take long never runs while an answer is held back.
    const bool hold = NextFrameIsQuick(protocol);
    std::lock_guard<std::mutex> guard(connectionMutex_);
    // Lost the connection during the command: end without answering.
    if (connection_ == nullptr) {
        return false;
    }
    if (answered) {
        AppendFrame(heldAnswers_, answer);
    }
    if (heldAnswers_.empty() || (hold && heldAnswers_.size() < kHeldAnswersLimit)) {
        return true;
    }
    FlushHeldLocked();
    return true;
}

void Worker::Finish() {
    std::lock_guard<std::mutex> guard(connectionMutex_);
    if (connection_ != nullptr) {
        if (wtc::Session* session = wtc::wtcGetSession(connection_)) {
            session->RemoveWorker(id_, this);
        }
        connection_ = nullptr;
    }
}
