#include "protocol/protocol-shell.h"

#include <wx/cmdline.h>
#include <wx/filename.h>

#include <string>
#include <vector>

#include "http/mime_types.h"
#include "nix/nix-os.h"

namespace {

// Stands for the file name while the print command is expanded, so that the
// path can then be put into one argument untouched by any quoting.
const wxString kFileToken = "\x01QUORIX_FILE\x01";

// The print command of the path's type as an argument vector; false with the
// error text when there is none.
bool PrintCommand(const wxString& path, std::vector<std::string>* argv, wxString* error) {
    wxString command;
    switch (http::MimeTypes::Shared().PrintCommand(path, kFileToken, &command)) {
        case http::MimeTypes::Command::kUnknownType:
            *error = "Tipo di file sconosciuto";
            return false;
        case http::MimeTypes::Command::kNoCommand:
            *error = "Comando di stampa non disponibile";
            return false;
        case http::MimeTypes::Command::kFound:
            break;
    }
    for (wxString word : wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX)) {
        word.Replace(kFileToken, path);
        argv->push_back(std::string(word.utf8_str()));
    }
    if (argv->empty()) {
        *error = "Comando di stampa non disponibile";
        return false;
    }
    return true;
}

bool IsWebAddress(const wxString& lower) {
    for (const char* prefix : {"http://", "https://", "ftp://", "ftps://", "www.", "file://"}) {
        if (lower.StartsWith(prefix)) {
            return true;
        }
    }
    return false;
}

util::JsonValue Result(bool ok, const wxString& error = wxString()) {
    util::JsonValue answer = util::JsonValue::Object();
    answer.Set("response", ok);
    if (!ok) {
        answer.Set("error", error);
    }
    return answer;
}

}  // namespace

util::JsonValue wtcShellExecute(const wxString& verb, const wxString& path, unsigned int) {
    const wxString action = verb.Lower();
    if (action != "open" && action != "print") {
        return Result(false, "Comando non supportato");
    }
    if (action != "open" && wxFileName::DirExists(path)) {
        return Result(false, "Operazione non supportata");
    }
    if (action == "print") {
        std::vector<std::string> argv;
        wxString error;
        if (!PrintCommand(path, &argv, &error)) {
            return Result(false, error);
        }
        return nix::nixStartProgram(argv) ? Result(true)
                                          : Result(false, "L'applicazione ha restituito un errore");
    }
    // The desktop's opener finds the default browser or the application of
    // the file's type; it gets the address as one argument, with no shell.
    const wxString lower = path.Lower();
    if (IsWebAddress(lower)) {
        const wxString address = lower.StartsWith("www.") ? "http://" + path : path;
        return nix::nixStartProgram({"xdg-open", std::string(address.utf8_str())})
                   ? Result(true)
                   : Result(false, "Il browser ha restituito un errore");
    }
    return nix::nixStartProgram({"xdg-open", std::string(path.utf8_str())})
               ? Result(true)
               : Result(false, "L'applicazione ha restituito un errore");
}
