#include "http/sized_thread.h"

#include <memory>

namespace http {

namespace {

// The smallest stack asked of the system: above every system's minimum
// (glibc's PTHREAD_STACK_MIN is 16 KiB; winpthreads names none).
constexpr size_t kSmallestStack = 64 * 1024;

void* Run(void* argument) {
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

bool Create(pthread_t& thread, size_t stackSize, std::function<void()> body, bool detached) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_attr_setstacksize(&attributes, stackSize < kSmallestStack ? kSmallestStack : stackSize);
    if (detached) {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    }
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    const bool started = pthread_create(&thread, &attributes, Run, owned.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (started) {
        owned.release();  // the thread deletes it
    }
    return started;
}

}  // namespace

SizedThread::~SizedThread() {
    Join();
}

bool SizedThread::Start(size_t stackSize, std::function<void()> body) {
    if (started_) {
        return false;
    }
    started_ = Create(thread_, stackSize, std::move(body), false);
    return started_;
}

void SizedThread::Join() {
    if (!started_) {
        return;
    }
    started_ = false;
    // The thread itself cannot wait for its own end: it is left to finish.
    if (pthread_equal(thread_, pthread_self()) != 0) {
        pthread_detach(thread_);
        return;
    }
    pthread_join(thread_, nullptr);
}

bool SizedThread::StartDetached(size_t stackSize, std::function<void()> body) {
    pthread_t thread;
    return Create(thread, stackSize, std::move(body), true);
}

}  // namespace http
