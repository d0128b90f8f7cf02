// Shared by the execution and companion family tests: environment changes
// that are undone after each test, a desktop home with stub programs and
// desktop associations, and a session that sends command frames.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/agent_harness.h"
#include "support/temp_dir.h"
#include "support/test_client.h"

namespace exec_tests {

// Sets and unsets environment variables, restoring every one it touched when
// it goes away.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);

  private:
    void Remember(const std::string& name);
    std::map<std::string, std::optional<std::string>> saved_;
};

// A home folder (its name holds a blank and a quote) with a folder of stub
// programs first on PATH, private XDG folders and a private temporary folder.
// Each stub writes its arguments (each followed by a zero byte) to
// Output(name) and its ZNR_PID to Output(name + ".pid").
class DesktopHome {
  public:
    DesktopHome();
    std::string Home() const { return home_; }
    std::string Output(const std::string& name) const { return out_ + "/" + name; }
    // A stub on PATH; extraScript runs after it has written its record.
    void AddStub(const std::string& name, const std::string& extraScript = "");
    // The client program "$HOME/Quorix/tarvo" as a stub.
    void InstallClientProgram();
    // The arguments a stub received, once its record exists.
    std::optional<std::vector<std::string>> WaitForArgs(const std::string& name) const;
    std::string ReadFile(const std::string& path) const;
    // Makes desktop file `id` the handler of the MIME types, running stub.
    void RegisterHandler(const std::string& id, const std::string& stub,
                         const std::vector<std::string>& mimeTypes);

    testing_support::TempDir root;
    ScopedEnv env;

  private:
    std::string WriteScript(const std::string& path, const std::string& name,
                            const std::string& extraScript);
    std::string home_, bin_, out_;
    std::string mimeApps_ = "[Default Applications]\n";
};

// One admitted session that sends command frames of one family and reads
// their answers.
class FamilySession {
  public:
    FamilySession(int protocol) : protocol_(protocol) {}
    bool Open(testing_support::AgentHarness& agent, bool tls) {
        return agent.OpenSession(client_, tls, protocol_);
    }
    // Sends command and fields; returns the answer's text without its zero,
    // "<no answer>" when the next answer belongs to another request, or
    // "<no frame>".
    std::string Call(unsigned short family, unsigned short command, const std::string& fields);
    // Sends a raw body after the family number and expects no answer: a
    // following probe command must be the next thing answered.
    bool SendsNoAnswer(unsigned short family, const std::string& body);

    static std::string U16(unsigned int value);
    static std::string U32(unsigned int value);
    static std::string Str(const std::string& text);

  private:
    std::string Frame(unsigned short requestId, unsigned short family, const std::string& body);
    bool ReadAnswer(unsigned short* requestId, std::string* text);
    testing_support::TestClient client_;
    int protocol_;
    unsigned short nextId_ = 1;
};

}  // namespace exec_tests
