// Channels for driving an http::Connection without sockets: one fed from a
// list of chunks that collects what is written, and one that makes the n-th
// read or write of another channel fail.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/channel.h"

namespace testing_support {

class MemoryChannel : public http::Channel {
  public:
    // Each read returns (at most) the next chunk; empty chunks are skipped;
    // after the last one the stream ends.
    explicit MemoryChannel(std::vector<std::string> chunks);

    long Read(char* buffer, size_t capacity, int timeoutMs) override;
    bool Write(const char* data, size_t length) override;
    void ShutdownWrite() override;
    void Shutdown() override;
    void Close() override;
    bool IsOpen() const override;

    // Everything written so far.
    std::string Output() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> chunks_;
    size_t next_ = 0;    // chunk being read
    size_t offset_ = 0;  // within it
    std::string output_;
    bool writable_ = true;
    bool open_ = true;
};

class FailingChannel : public http::Channel {
  public:
    // The failAt-th read or write (counted together, from 1) fails: a read
    // answers kError, a write false. Every other call goes to inner.
    FailingChannel(std::unique_ptr<http::Channel> inner, size_t failAt);

    long Read(char* buffer, size_t capacity, int timeoutMs) override;
    bool Write(const char* data, size_t length) override;
    void ShutdownWrite() override { inner_->ShutdownWrite(); }
    void Shutdown() override { inner_->Shutdown(); }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }

    // Reads and writes attempted so far, the failed one included.
    size_t Operations() const;

  private:
    bool FailsNow();

    std::unique_ptr<http::Channel> inner_;
    size_t failAt_;
    mutable std::mutex mutex_;
    size_t operations_ = 0;
};

}  // namespace testing_support
