// Starting programs on Linux: a command line through the system shell with an
// environment of its own, a program without a shell, and quoting for the shell.
#pragma once

#include <string>
#include <vector>

namespace nix {

// One environment variable to give to a started program on top of the
// agent's own environment (replacing a variable of the same name).
struct EnvOverride {
    std::string name;
    std::string value;
};

// Runs commandLine with "/bin/sh -c" and waits for the shell. Returns the
// shell's wait status as waitpid reports it (an exit code n is n * 256), or -1
// when the shell could not be started. The overrides reach the shell and what
// it starts, never the agent's own environment, so concurrent callers each
// give their own values.
int nixRunShell(const std::string& commandLine, const std::vector<EnvOverride>& overrides);

// Starts argv[0] (looked up in PATH) with the arguments argv, stdin from
// /dev/null, without a shell and without waiting; the program is reaped when
// it ends. False when it could not be started.
bool nixStartProgram(const std::vector<std::string>& argv);

// The text as one word for the system shell, byte for byte: enclosed in single
// quotes, each ' written as '\''.
std::string nixShellQuote(const std::string& text);

}  // namespace nix
