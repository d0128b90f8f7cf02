#include "http/sized_thread.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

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

size_t StackBytes(size_t stackSize) {
    const size_t bytes = stackSize < kSmallestStack ? kSmallestStack : stackSize;
#ifdef _WIN32
    return bytes;
#else
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
#endif
}

bool Create(pthread_t& thread, size_t stackSize, std::function<void()> body, bool detached,
            OwnStack* stack) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    if (stack != nullptr) {
        pthread_attr_setstack(&attributes, stack->Usable(), stack->usableBytes);
    } else {
        pthread_attr_setstacksize(&attributes, StackBytes(stackSize));
    }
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

#ifdef _WIN32
// Windows threads' stacks are the system's to reserve and free.
bool OwnStack::Allocate(size_t) {
    return false;
}

void* OwnStack::Usable() const {
    return nullptr;
}

void OwnStack::Release() {}
#else
bool OwnStack::Allocate(size_t stackSize) {
    const size_t guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    usableBytes = StackBytes(stackSize);
    void* mapped = mmap(nullptr, guard + usableBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    // The lowest page stays inaccessible: an overflow faults instead of
    // writing into the neighbouring mapping.
    mprotect(mapped, guard, PROT_NONE);
    base = mapped;
    mappedBytes = guard + usableBytes;
    return true;
}

void* OwnStack::Usable() const {
    return static_cast<char*>(base) + (mappedBytes - usableBytes);
}

void OwnStack::Release() {
    if (base != nullptr) {
        munmap(base, mappedBytes);
        base = nullptr;
    }
}
#endif

SizedThread::~SizedThread() {
    Join();
}

bool SizedThread::Start(size_t stackSize, std::function<void()> body) {
    if (started_) {
        return false;
    }
    // A joined thread's stack is unmapped at the join: the system library
    // would keep the stacks of ended threads in its cache for reuse, tens of
    // megabytes resident in part long after the connections have ended.
    OwnStack* stack = stack_.Allocate(stackSize) ? &stack_ : nullptr;
    started_ = Create(thread_, stackSize, std::move(body), false, stack);
    if (!started_) {
        stack_.Release();
    }
    return started_;
}

void SizedThread::Join() {
    if (!started_) {
        return;
    }
    started_ = false;
    // The thread itself cannot wait for its own end: it is left to finish.
    // Its own stack then stays mapped, as it runs on it.
    if (pthread_equal(thread_, pthread_self()) != 0) {
        pthread_detach(thread_);
        stack_ = OwnStack();
        return;
    }
    pthread_join(thread_, nullptr);
    stack_.Release();
}

bool SizedThread::StartDetached(size_t stackSize, std::function<void()> body) {
    pthread_t thread;
    return Create(thread, stackSize, std::move(body), true, nullptr);
}

}  // namespace http
