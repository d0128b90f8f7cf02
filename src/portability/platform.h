// Process helpers under the Windows names that the code shared with the
// Windows build calls.
#pragma once

#include <pthread.h>

namespace portability {

// Length of the current folder's path, or 0 when it cannot be obtained. The
// path is copied into buffer, the rest of its `length` bytes zero-filled, only
// when it fits with its terminating zero (length greater than the path's).
unsigned GetCurrentDirectory(unsigned length, char* buffer);

// Copies the effective user's login name into buffer, the rest of its
// *length bytes zero-filled, when it fits with its terminating zero; *length
// is not changed. False when it does not fit or the user is unknown (then
// "getlogin: " and the system error go to the standard error stream).
bool GetUserName(char* buffer, unsigned* length);

// The calling thread's errno.
int GetLastError();

void Sleep(unsigned milliseconds);

// Starts a joinable thread with default attributes: 0 or the error number.
int startThread(pthread_t* thread, void* (*routine)(void*), void* argument);

}  // namespace portability
