// Starting programs on Linux, all through one launcher: what a program reads,
// where its output goes and which environment it gets are said in a Launch.
// No shell reads the arguments unless the caller starts one by name.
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

// How a program is started.
struct Launch {
    enum class Output {
        kInherit,        // the agent's own standard output and error
        kCollect,        // standard output and error collected together
        kCollectOutput,  // standard output collected, standard error discarded
    };

    // The program and its arguments; argv[0] is looked up in PATH unless it
    // holds a '/'.
    std::vector<std::string> argv;
    // The file to run when it is not argv[0] (a shell that sees itself as "sh").
    std::string program;
    std::vector<EnvOverride> environment;
    // Standard input from /dev/null; otherwise the agent's own.
    bool nullInput = true;
    Output output = Output::kInherit;
};

// Starts the program and waits for it. Returns its wait status as waitpid
// reports it (an exit code n is n * 256), or -1 when it could not be started.
// Collected output is appended to *output when output is not null.
int nixRun(const Launch& launch, std::string* output = nullptr);

// Starts the program without waiting (its output must be kInherit); the
// program is reaped when it ends. False when it could not be started.
bool nixStart(const Launch& launch);

// Runs commandLine with "/bin/sh -c", standard streams inherited, and waits
// for the shell. Returns the shell's wait status (see nixRun) or -1. The
// overrides reach the shell and what it starts, never the agent's own
// environment, so concurrent callers each give their own values.
int nixRunShell(const std::string& commandLine, const std::vector<EnvOverride>& overrides);

// Starts argv with stdin from /dev/null, without a shell and without waiting.
bool nixStartProgram(const std::vector<std::string>& argv);

// Runs argv with stdin from /dev/null and waits for it; its standard output
// and error are collected into *output when output is not null. Returns the
// exit status, or -1 when the program could not be started or did not exit
// normally.
int nixRunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

// The text as one word for the system shell, byte for byte: enclosed in single
// quotes, each ' written as '\''.
std::string nixShellQuote(const std::string& text);

}  // namespace nix
