#include "ui/autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace ui {

namespace {

constexpr char kEntryName[] = "quorix.desktop";

// Quotes an Exec argument as desktop entries want it: inside double quotes,
// with ", `, $ and \ escaped by a backslash, and every backslash doubled once
// more by the string escaping of the file format; "%" is doubled (field codes).
wxString QuoteExecArgument(const wxString& argument) {
    static const wxString kReserved = " \t\n\"'\\><~|&;$*?#()`%";
    bool plain = !argument.empty();
    for (wxUniChar c : argument) {
        if (kReserved.Find(c) != wxNOT_FOUND) {
            plain = false;
            break;
        }
    }
    if (plain) {
        return argument;
    }
    wxString quoted = "\"";
    for (wxUniChar c : argument) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        } else if (c == '\\') {
            quoted += "\\\\\\";
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

wxString AutoStartFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return wxString::FromUTF8(config) + "/autostart";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return wxString::FromUTF8(home) + "/.config/autostart";
    }
    return wxString();
}

wxString AutoStartEntry(const wxString& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quorix\n"
           "Comment=Agente desktop di Quorix\n"
           "Exec=" +
           QuoteExecArgument(programPath) +
           "\n"
           "Icon=quorix\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool SetAutoStartEntry(bool enable, const wxString& folder, const wxString& programPath) {
    if (folder.empty()) {
        return false;
    }
    const std::filesystem::path dir(folder.utf8_string());
    const std::filesystem::path entry = dir / kEntryName;
    std::error_code error;
    if (!enable) {
        std::filesystem::remove(entry, error);
        return !error && !std::filesystem::exists(entry, error);
    }
    if (programPath.empty()) {
        return false;
    }
    std::filesystem::create_directories(dir, error);
    if (error) {
        return false;
    }
    // Written beside the entry and renamed over it: a session that starts
    // meanwhile finds the old entry or the new one, never half of one.
    const std::filesystem::path partial = dir / (std::string(kEntryName) + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << AutoStartEntry(programPath).utf8_string();
        out.close();
        if (!out) {
            std::filesystem::remove(partial, error);
            return false;
        }
    }
    std::filesystem::rename(partial, entry, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return false;
    }
    return true;
}

}  // namespace ui
