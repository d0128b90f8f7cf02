#include "portability/platform.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace portability {
namespace {

// Copies text into the `capacity` bytes of buffer with the rest zero-filled,
// when it fits with its terminating zero.
bool CopyPadded(const char* text, char* buffer, std::size_t capacity) {
    const std::size_t length = std::strlen(text);
    if (buffer == nullptr || length >= capacity) {
        return false;
    }
    std::memcpy(buffer, text, length);
    std::memset(buffer + length, 0, capacity - length);
    return true;
}

}  // namespace

unsigned GetCurrentDirectory(unsigned length, char* buffer) {
    char* path = ::getcwd(nullptr, 0);
    if (path == nullptr) {
        return 0;
    }
    const std::size_t pathLength = std::strlen(path);
    CopyPadded(path, buffer, length);
    std::free(path);
    return static_cast<unsigned>(pathLength);
}

bool GetUserName(char* buffer, unsigned* length) {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> scratch(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found)) ==
           ERANGE) {
        scratch.resize(scratch.size() * 2);
    }
    if (found == nullptr) {
        std::fprintf(stderr, "getlogin: %s\n", std::strerror(error != 0 ? error : ENOENT));
        return false;
    }
    return length != nullptr && CopyPadded(found->pw_name, buffer, *length);
}

int GetLastError() {
    return errno;
}

void Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int startThread(pthread_t* thread, void* (*routine)(void*), void* argument) {
    return ::pthread_create(thread, nullptr, routine, argument);
}

}  // namespace portability
