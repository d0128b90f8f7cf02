#include "http/input_buffer.h"

#include <algorithm>
#include <cstring>

namespace http {

char* InputBuffer::Reserve(size_t want) {
    const size_t held = Size();
    if (Room() >= want) {
        return storage_.get() + end_;
    }
    if (capacity_ - held >= want && held <= capacity_ / 2) {
        // Enough room once the consumed front is dropped (and cheap to move).
        std::memmove(storage_.get(), storage_.get() + start_, held);
    } else {
        const size_t capacity = std::max(held + want, capacity_ + capacity_ / 2);
        std::unique_ptr<char[]> larger(new char[capacity]);
        if (held > 0) {
            std::memcpy(larger.get(), storage_.get() + start_, held);
        }
        storage_ = std::move(larger);
        capacity_ = capacity;
    }
    start_ = 0;
    end_ = held;
    return storage_.get() + end_;
}

void InputBuffer::ReleaseIfEmpty() {
    if (start_ == end_) {
        storage_.reset();
        capacity_ = start_ = end_ = 0;
    }
}

}  // namespace http
