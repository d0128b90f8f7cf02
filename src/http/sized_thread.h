// A thread with a stack of a chosen size: the threads that exist once per
// connection or per session reserve what they use, not the system default of
// several megabytes each.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace http {

// A thread stack mapped by the program (with a guard page below it), so it
// can be unmapped as soon as its thread has been joined.
struct OwnStack {
    void* base = nullptr;
    size_t mappedBytes = 0;
    size_t usableBytes = 0;

    bool Allocate(size_t stackSize);
    void* Usable() const;
    void Release();
};

class SizedThread {
  public:
    // Stack sizes of the server's threads. Sanitized builds need several
    // times more (red zones, shadow frames).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr size_t kScale = 4;
#else
    static constexpr size_t kScale = 1;
#endif
    // A connection parses requests and frames, runs the TLS handshake and
    // the server's callbacks.
    static constexpr size_t kConnectionStack = 512 * 1024 * kScale;
    // A session's worker also runs the commands (files, programs, printing).
    static constexpr size_t kWorkerStack = 2048 * 1024 * kScale;

    SizedThread() = default;
    ~SizedThread();  // joins a thread still joinable
    SizedThread(const SizedThread&) = delete;
    SizedThread& operator=(const SizedThread&) = delete;

    // Starts body on a new thread with a stack of stackSize bytes (at least
    // the system minimum); false when it could not be started.
    bool Start(size_t stackSize, std::function<void()> body);
    bool Joinable() const {
        return started_;
    }
    void Join();

    // Starts a thread nobody joins.
    static bool StartDetached(size_t stackSize, std::function<void()> body);

  private:
    pthread_t thread_{};
    bool started_ = false;
    OwnStack stack_;
};

}  // namespace http
