// Registers the stand-in handler (fake_handler.exe) with the shell of the
// test's prefix for one verb of a file type or of an address scheme, and puts
// back what was there before; also reads what the stand-in recorded.
// The keys are written through HKEY_CLASSES_ROOT: wine 8 reads the classes
// of the machine only (HKLM\Software\Classes), not the user's overlay in
// HKCU\Software\Classes, and already maps ".pdf" and "mailto" there.
#pragma once

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace win_tests {

// The stand-in, built beside the tests (a Linux path, seen through drive Z:).
inline std::string FakeHandlerPath() {
    std::string path = "Z:" + std::string(FAKE_HANDLER);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

class ShellHandler {
  public:
    // key: an extension (".pdf") or an address scheme ("mailto"); arguments:
    // the stand-in's command line after the program. Wine fills "%2" with
    // the first word of the verb's parameters only, so a handler that must
    // see them as given uses "%*".
    ShellHandler(const std::string& key, const std::string& verb, const std::string& arguments)
        : key_(key) {
        std::string owner = key;
        if (key[0] == '.') {
            owner = "QuorixTest" + key.substr(1);
            previousOwner_ = Default(key);
            SetDefault(key, owner);
            owner_ = owner;
        } else {
            keyExisted_ = Default(key).has_value();
            if (!keyExisted_) {
                SetDefault(key, "URL:" + key);
                RegSetKeyValueA(HKEY_CLASSES_ROOT, key.c_str(), "URL Protocol", REG_SZ, "", 1);
            }
        }
        command_ = owner + "\\shell\\" + verb + "\\command";
        previousCommand_ = Default(command_);
        SetDefault(command_, "\"" + FakeHandlerPath() + "\" " + arguments);
        SetEnvironmentVariableA("QUORIX_FAKE_HANDLER_LOG", Log().c_str());
        SetEnvironmentVariableA("QUORIX_FAKE_HANDLER_STATUS", nullptr);
    }
    ~ShellHandler() {
        if (!owner_.empty()) {
            RegDeleteTreeA(HKEY_CLASSES_ROOT, owner_.c_str());
            if (previousOwner_) {
                SetDefault(key_, *previousOwner_);
            } else {
                RegDeleteTreeA(HKEY_CLASSES_ROOT, key_.c_str());
            }
        } else if (!keyExisted_) {
            RegDeleteTreeA(HKEY_CLASSES_ROOT, key_.c_str());
        } else if (previousCommand_) {
            SetDefault(command_, *previousCommand_);
        }
        SetEnvironmentVariableA("QUORIX_FAKE_HANDLER_LOG", nullptr);
        SetEnvironmentVariableA("QUORIX_FAKE_HANDLER_STATUS", nullptr);
    }
    ShellHandler(const ShellHandler&) = delete;
    ShellHandler& operator=(const ShellHandler&) = delete;

    // The exit status the stand-in gives from now on.
    void SetStatus(int status) {
        SetEnvironmentVariableA("QUORIX_FAKE_HANDLER_STATUS", std::to_string(status).c_str());
    }
    std::string Log() const { return dir_.File("handler.log"); }
    // The stand-in's arguments (one per line) once it has run, "" if it has
    // not within the wait; the log is taken away for the next run. The log
    // is waited for until it reads back whole: right after the stand-in's
    // rename the name can exist while the system still refuses to open it.
    std::string TakeArguments() {
        std::string arguments;
        if (!testing_support::Eventually([&] {
                arguments = testing_support::ReadWholeFile(Log());
                return !arguments.empty();
            })) {
            return std::string();
        }
        DeleteFileA(Log().c_str());
        return arguments;
    }
    // Whether the stand-in has run (and its log not been taken).
    bool Ran() const { return GetFileAttributesA(Log().c_str()) != INVALID_FILE_ATTRIBUTES; }
    // The copy the stand-in made of the file it was given.
    std::string TakeCopy() {
        std::string copy = testing_support::ReadWholeFile(Log() + ".copy");
        DeleteFileA((Log() + ".copy").c_str());
        return copy;
    }

  private:
    static std::optional<std::string> Default(const std::string& key) {
        char value[1024] = {};
        DWORD size = sizeof value;
        if (RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value,
                         &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::string(value);
    }
    static void SetDefault(const std::string& key, const std::string& value) {
        RegSetKeyValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                        static_cast<DWORD>(value.size() + 1));
    }

    testing_support::TempDir dir_;
    std::string key_, owner_, command_;
    std::optional<std::string> previousOwner_, previousCommand_;
    bool keyExisted_ = false;
};

}  // namespace win_tests
