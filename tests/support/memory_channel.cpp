#include "support/memory_channel.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

MemoryChannel::MemoryChannel(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}

long MemoryChannel::Read(char* buffer, size_t capacity, int) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!open_) {
        return kError;
    }
    while (next_ < chunks_.size() && offset_ >= chunks_[next_].size()) {
        ++next_;
        offset_ = 0;
    }
    if (next_ == chunks_.size()) {
        return kEnd;
    }
    const std::string& chunk = chunks_[next_];
    const size_t n = std::min(capacity, chunk.size() - offset_);
    std::memcpy(buffer, chunk.data() + offset_, n);
    offset_ += n;
    return static_cast<long>(n);
}

bool MemoryChannel::Write(const char* data, size_t length) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!open_ || !writable_) {
        return false;
    }
    output_.append(data, length);
    return true;
}

void MemoryChannel::ShutdownWrite() {
    std::lock_guard<std::mutex> guard(mutex_);
    writable_ = false;
}

void MemoryChannel::Shutdown() {
    std::lock_guard<std::mutex> guard(mutex_);
    open_ = false;
}

void MemoryChannel::Close() {
    Shutdown();
}

bool MemoryChannel::IsOpen() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return open_;
}

std::string MemoryChannel::Output() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return output_;
}

FailingChannel::FailingChannel(std::unique_ptr<http::Channel> inner, size_t failAt)
    : inner_(std::move(inner)), failAt_(failAt) {}

bool FailingChannel::FailsNow() {
    std::lock_guard<std::mutex> guard(mutex_);
    return ++operations_ == failAt_;
}

size_t FailingChannel::Operations() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return operations_;
}

long FailingChannel::Read(char* buffer, size_t capacity, int timeoutMs) {
    return FailsNow() ? kError : inner_->Read(buffer, capacity, timeoutMs);
}

bool FailingChannel::Write(const char* data, size_t length) {
    return FailsNow() ? false : inner_->Write(data, length);
}

}  // namespace testing_support
