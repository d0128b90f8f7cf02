// Starting local programs for the pages: the launcher that every family uses
// (nix-exec.cpp through the system shell, win-exec.cpp through
// CreateProcess), the end-of-copy notice to the client program (Linux only),
// and the execution family (protocol-exec.cpp).
#pragma once

class Worker;
namespace util {
class BufferReader;
}

// Launcher flag: the command runs in the background and the launcher answers
// at once. The other flag bits only matter to the Windows build.
inline constexpr int kExecNoWait = 0x0001;

// Runs a command line the way a page writes it. Linux: placeholders,
// Windows-style words and Windows program names turned into a line for the
// system shell; returns the shell's wait status (exit code n gives n * 256; 0
// at once in the background), -1 for a line without words or a shell that
// could not be started. Windows: the line as it came, with the window,
// interpreter (0x0040) and inheritance (0x0100) flags; returns the exit code
// (0 at once in the background), -4 for a program that cannot be found or
// the system's error code of another start failure. With a worker the
// program sees that session's identifier as "ZNR_PID".
int wtcExecute(const char* commandLine, int flags, Worker* worker);

// The platform launcher under the Windows build's signature: only wait
// matters here; *exitCode receives wtcExecute's result.
bool osExecute(const char* commandLine, unsigned short show, int* exitCode, const char* workDir,
               bool wait, bool inheritHandles, bool useShell);

// True when "SARNELO_RUVENA" is "ON" (any case): finished transfers are then
// announced to the client program.
bool tarvoEndCopyEnabled();
// Runs the client program with "-cmd" and "endcopy,<path>" in the foreground,
// without a shell, and returns its wait status (-1 when it could not start).
// The path reaches the program as one argument, unchanged, whatever
// characters it holds.
int tarvoNotifyEndCopy(const char* path, Worker* worker);

// Family 4: EXEC (1), BUILD ALIAS (2), SHELL (3). Returns a C-heap JSON text
// (with its terminator counted in *length) or null for an unknown command.
const char* wtcExecHandler(Worker* worker, util::BufferReader& reader, unsigned int* length);
