#include "protocol/exec_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/files.h"
#include "support/wait.h"

namespace exec_tests {

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

void ScopedEnv::Remember(const std::string& name) {
    if (saved_.count(name) == 0) {
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
}

void ScopedEnv::Set(const std::string& name, const std::string& value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::Unset(const std::string& name) {
    Remember(name);
    ::unsetenv(name.c_str());
}

DesktopHome::DesktopHome() {
    home_ = root.File("home 'q'");
    bin_ = root.File("bin");
    out_ = root.File("out");
    for (const std::string& dir : {home_, bin_, out_, root.File("data/applications"),
                                   root.File("config"), root.File("tmp")}) {
        std::filesystem::create_directories(dir);
    }
    env.Set("HOME", home_);
    const char* path = std::getenv("PATH");
    env.Set("PATH", bin_ + ":" + (path ? path : "/usr/bin:/bin"));
    env.Set("XDG_DATA_HOME", root.File("data"));
    env.Set("XDG_DATA_DIRS", root.File("data"));
    env.Set("XDG_CONFIG_HOME", root.File("config"));
    env.Set("XDG_CONFIG_DIRS", root.File("config"));
    env.Set("TMPDIR", root.File("tmp"));
    // The desktop opener's own rules, with no desktop environment to defer to.
    env.Set("DISPLAY", ":quorix-test");
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "MATE_DESKTOP_SESSION_ID", "BROWSER", "WAYLAND_DISPLAY", "KV_FERLO_CNF", "QUORIX_WORKDIR",
          "ZNR_PID", "SARNELO_RUVENA"}) {
        env.Unset(name);
    }
}

std::string DesktopHome::WriteScript(const std::string& path, const std::string& name,
                                     const std::string& extraScript) {
    // The record is written under another name and moved into place, so that
    // a waiting test never reads half of it.
    const std::string out = Output(name);
    std::ofstream script(path);
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << out << ".part'\n"
           << "printf '%s' \"$ZNR_PID\" > '" << out << ".pid'\n"
           << "mv '" << out << ".part' '" << out << "'\n"
           << extraScript << "\n";
    script.close();
    ::chmod(path.c_str(), 0755);
    return path;
}

void DesktopHome::AddStub(const std::string& name, const std::string& extraScript) {
    WriteScript(bin_ + "/" + name, name, extraScript);
}

void DesktopHome::InstallClientProgram() {
    std::filesystem::create_directories(home_ + "/Quorix");
    WriteScript(home_ + "/Quorix/tarvo", "tarvo", "");
}

std::optional<std::vector<std::string>> DesktopHome::WaitForArgs(const std::string& name) const {
    const std::string path = Output(name);
    if (!testing_support::Eventually([&] { return std::filesystem::exists(path); })) {
        return std::nullopt;
    }
    const std::string bytes = ReadFile(path);
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::string DesktopHome::ReadFile(const std::string& path) const {
    return testing_support::ReadWholeFile(path);
}

void DesktopHome::RegisterHandler(const std::string& id, const std::string& stub,
                                  const std::vector<std::string>& mimeTypes) {
    AddStub(stub);
    std::ofstream desktop(root.File("data/applications/" + id));
    desktop << "[Desktop Entry]\nType=Application\nName=" << stub << "\nExec=" << stub << " %u\n";
    for (const std::string& type : mimeTypes) {
        mimeApps_ += type + "=" + id + "\n";
    }
    std::ofstream(root.File("config/mimeapps.list")) << mimeApps_;
}

std::string FamilySession::U16(unsigned int value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string FamilySession::U32(unsigned int value) {
    return U16(value >> 16) + U16(value & 0xFFFF);
}

std::string FamilySession::Str(const std::string& text) {
    return U16(static_cast<unsigned int>(text.size() + 1)) + text + std::string(1, '\0');
}

std::string FamilySession::Frame(unsigned short requestId, unsigned short family,
                                 const std::string& body) {
    return (protocol_ == 1 ? U16(5) : std::string()) + U16(requestId) + U16(family) + body;
}

bool FamilySession::ReadAnswer(unsigned short* requestId, std::string* text) {
    testing_support::Frame frame;
    if (!client_.ReadFrame(frame) || frame.opcode != http::Message::Binary) {
        return false;
    }
    std::string payload = frame.payload;
    if (protocol_ == 1) {
        if (payload.compare(0, 2, U16(5)) != 0) {
            return false;
        }
        payload.erase(0, 2);
    }
    if (payload.size() < 6) {
        return false;
    }
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(payload[i]); };
    *requestId = static_cast<unsigned short>(byte(0) << 8 | byte(1));
    const size_t length =
        static_cast<size_t>(byte(2)) << 24 | byte(3) << 16 | byte(4) << 8 | byte(5);
    if (payload.size() != 6 + length || length == 0 || payload.back() != '\0') {
        return false;
    }
    *text = payload.substr(6, length - 1);
    return true;
}

std::string FamilySession::Call(unsigned short family, unsigned short command,
                                const std::string& fields) {
    const unsigned short id = nextId_++;
    if (!client_.SendFrame(http::Message::Binary, Frame(id, family, U16(command) + fields))) {
        return "<no frame>";
    }
    unsigned short answered = 0;
    std::string text;
    if (!ReadAnswer(&answered, &text)) {
        return "<no frame>";
    }
    return answered == id ? text : "<no answer>";
}

bool FamilySession::SendsNoAnswer(unsigned short family, const std::string& body) {
    const unsigned short silent = nextId_++;
    if (!client_.SendFrame(http::Message::Binary, Frame(silent, family, body))) {
        return false;
    }
    // Family 100, command 1 always answers: the probe.
    const unsigned short probe = nextId_++;
    if (!client_.SendFrame(http::Message::Binary, Frame(probe, 100, U16(1)))) {
        return false;
    }
    unsigned short answered = 0;
    std::string text;
    return ReadAnswer(&answered, &text) && answered == probe;
}

}  // namespace exec_tests
