// One summariser per family, reading the fields each family reads, in the
// same kinds, but only as far as the summary needs: a file's or clipboard's
// contents are never read, only lengths. Which capability a command needs is
// the gate's own table (command_capability.h); the summarisers only say which
// commands are journaled and what the record shows.
#include <wx/string.h>

#include <cctype>

#include "json/json.h"
#include "util/base64.h"
#include "wtc/command_capability.h"
#include "wtc/journal-private.h"

namespace wtc {

namespace {

// The family numbers of the frames.
constexpr unsigned short kPrintFamily = 1;
constexpr unsigned short kFileFamily = 2;
constexpr unsigned short kExecFamily = 4;
constexpr unsigned short kClipboardFamily = 6;
constexpr unsigned short kTcpFamily = 7;
constexpr unsigned short kCompanionFamily = 100;

std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// A string field as UTF-8 ("" when it cannot be read).
std::string ReadString(util::BufferReader& fields, int codePage) {
    wxString text;
    return fields.GetString(&text, codePage) ? Utf8(text) : std::string();
}

std::string ReadLargeString(util::BufferReader& fields, int codePage) {
    wxString text;
    return fields.GetLargeString(&text, codePage) ? Utf8(text) : std::string();
}

CommandNote Note(Capability capability, const char* command, std::string summary) {
    return CommandNote{capability, command, std::move(summary)};
}

std::string PrinterOrDefault(const std::string& printer) {
    return printer.empty() ? std::string("stampante predefinita") : "stampante " + Quoted(printer);
}

std::optional<CommandNote> Print(unsigned short command, util::BufferReader& fields, int codePage,
                                 JournalSessionState& state) {
    std::uint16_t fileId = 0;
    switch (command) {
        case 4:  // WRITE: one more line of the job, journaled with the job
            if (fields.GetInteger(&fileId)) {
                ++state.linesByJob[fileId];
            }
            return std::nullopt;
        case 18:  // SET PRINTER: the printer of the next job
            state.printer = ReadLargeString(fields, codePage);
            return std::nullopt;
        case 3: {  // CLOSE: the job is submitted
            if (!fields.GetInteger(&fileId)) {
                return std::nullopt;
            }
            const std::uint32_t lines = state.linesByJob[fileId];
            state.linesByJob.erase(fileId);
            return Note(Capability::Printing, "CLOSE",
                        PrinterOrDefault(state.printer) + ", " + std::to_string(lines) + " righe");
        }
        case 26: {  // PRINT PDF: the document's size, never its bytes
            const std::string printer = ReadString(fields, codePage);
            std::uint32_t length = 0;
            fields.GetInteger(&length);
            return Note(Capability::Printing, "PRINT PDF",
                        PrinterOrDefault(printer) + ", PDF di " +
                            std::to_string(length > 0 ? length - 1 : 0) + " byte");
        }
        case 34: {  // PRINT LOCAL PDF
            const std::string printer = ReadString(fields, codePage);
            const std::string file = ReadString(fields, codePage);
            return Note(Capability::Printing, "PRINT LOCAL PDF",
                        PrinterOrDefault(printer) + ", file " + Quoted(file));
        }
        case 27: {  // SET JOB STATUS
            const std::string printer = ReadString(fields, codePage);
            std::uint32_t jobId = 0;
            std::uint32_t status = 0;
            fields.GetInteger(&jobId);
            fields.GetInteger(&status);
            return Note(Capability::Printing, "SET JOB STATUS",
                        PrinterOrDefault(printer) + ", lavoro " + std::to_string(jobId) +
                            ", stato " + std::to_string(status));
        }
        default:  // descriptions, layout and the job's settings
            return std::nullopt;
    }
}

std::optional<CommandNote> Files(unsigned short command, util::BufferReader& fields, int codePage) {
    const auto path = [&](const char* name) {
        return Note(Capability::Files, name, Quoted(ReadString(fields, codePage)));
    };
    switch (command) {
        case 1: {
            const std::string from = ReadString(fields, codePage);
            const std::string to = ReadString(fields, codePage);
            return Note(Capability::Files, "COPY CLIENT2CLIENT",
                        Quoted(from) + " -> " + Quoted(to));
        }
        case 2:
            return Note(Capability::Files, "COPY CLIENT2SERVER",
                        Quoted(ReadString(fields, codePage)) + " verso il server");
        case 4: {
            const std::string to = ReadString(fields, codePage);
            std::uint32_t size = 0;
            fields.GetInteger(&size);
            return Note(Capability::Files, "COPY SERVER2CLIENT",
                        Quoted(to) + " dal server, " + std::to_string(size) + " byte");
        }
        case 6:
            return path("MKDIR");
        case 7:
            return path("RMDIR");
        case 8:
            return path("DELETE FILE");
        case 9:
            return path("FILE INFO");
        case 12:
            return Note(Capability::Files, "MAKE TMPDIR",
                        "prefisso " + Quoted(ReadString(fields, codePage)));
        case 14:
            return path("GET URL");
        case 20: {
            std::uint16_t type = 0;
            fields.GetInteger(&type);
            const char* kind = type == 2   ? "apertura di un file"
                               : type == 3 ? "salvataggio di un file"
                               : type == 4 ? "scelta di una cartella"
                                           : "tipo sconosciuto";
            return Note(Capability::Files, "OPENSAVE FILE DIALOG", kind);
        }
        case 30: {
            const std::string folder = ReadString(fields, codePage);
            const std::string pattern = ReadString(fields, codePage);
            return Note(Capability::Files, "LISTDIR OPEN", Quoted(folder) + " " + Quoted(pattern));
        }
        default:  // blocks of a transfer, listing steps, the temporary folder
            return std::nullopt;
    }
}

// The program of a command line: its first word (quotes allowed) without
// its folder. The arguments are not journaled.
std::string ProgramName(const std::string& commandLine) {
    size_t start = commandLine.find_first_not_of(' ');
    if (start == std::string::npos) {
        return std::string();
    }
    std::string word;
    if (commandLine[start] == '"') {
        const size_t end = commandLine.find('"', start + 1);
        word = commandLine.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    } else {
        word = commandLine.substr(start, commandLine.find(' ', start) - start);
    }
    const size_t slash = word.find_last_of("/\\");
    return slash == std::string::npos ? word : word.substr(slash + 1);
}

std::optional<CommandNote> Programs(unsigned short command, util::BufferReader& fields,
                                    int codePage) {
    switch (command) {
        case 1:
            return Note(Capability::Programs, "EXEC",
                        "programma " + Quoted(ProgramName(ReadString(fields, codePage))));
        case 2:
            return Note(Capability::Programs, "BUILD ALIAS",
                        "server " + Quoted(ReadString(fields, codePage)));
        case 3: {
            const std::string verb = ReadString(fields, codePage);
            const std::string target = ReadString(fields, codePage);
            return Note(Capability::Programs, "SHELL", verb + " " + Quoted(target));
        }
        default:
            return std::nullopt;
    }
}

std::optional<CommandNote> Clipboard(unsigned short command) {
    // Only the operation: the text is never read.
    switch (command) {
        case 1:
            return Note(Capability::Clipboard, "GET TEXT", "lettura del testo");
        case 2:
            return Note(Capability::Clipboard, "SET TEXT", "scrittura del testo");
        case 3:
            return Note(Capability::Clipboard, "IS TEXT PRESENT", "verifica del testo");
        default:
            return std::nullopt;
    }
}

std::optional<CommandNote> Network(unsigned short command, util::BufferReader& fields,
                                   int codePage) {
    if (command != 1) {
        return std::nullopt;  // the bytes sent and received on a connection
    }
    const std::string host = ReadString(fields, codePage);
    std::uint16_t port = 0;
    fields.GetInteger(&port);
    return Note(Capability::Network, "CONNECT", host + ":" + std::to_string(port));
}

std::string Base64Text(const util::JsonValue& value) {
    const std::string text = Utf8(value.AsString());
    return util::base64::Decode(text.data(), text.size());
}

// Invoke requests name their action in a JSON text; the information actions
// are not journaled.
std::optional<CommandNote> Invoke(unsigned short command, util::BufferReader& fields,
                                  int codePage) {
    wxString request;
    if (command != 1 || !fields.GetLargeString(&request, codePage)) {
        return std::nullopt;
    }
    util::JsonValue json;
    util::JsonReader::Parse(request, json, true);
    std::string action = Utf8(json["action"].AsString());
    // The capability decides whether it is journaled at all.
    const std::optional<Capability> needed = CommandCapability(kInvokeFamily, command, action);
    if (!needed) {
        return std::nullopt;
    }
    for (char& c : action) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (action == "getfiles") {
        return Note(Capability::Files, "getFiles", Quoted(Base64Text(json["path"])));
    }
    if (action == "saveurl") {
        return Note(Capability::Files, "saveUrl", Quoted(Base64Text(json["fileName"])));
    }
    if (action == "printremotepdf") {
        return Note(Capability::Printing, "printRemotePDF",
                    PrinterOrDefault(Base64Text(json["printerName"])));
    }
    if (action == "printscreen") {
        return Note(Capability::Printing, "printScreen", "schermata");
    }
    if (action == "mailto") {
        return Note(Capability::Programs, "mailTo", "messaggio di posta");
    }
    return Note(*needed, "invoke", action);
}

std::optional<CommandNote> SummariseFamily(unsigned short family, unsigned short command,
                                           util::BufferReader& fields, int codePage,
                                           JournalSessionState& state) {
    switch (family) {
        case kPrintFamily:
            return Print(command, fields, codePage, state);
        case kFileFamily:
            return Files(command, fields, codePage);
        case kExecFamily:
            return Programs(command, fields, codePage);
        case kClipboardFamily:
            return Clipboard(command);
        case kTcpFamily:
            return Network(command, fields, codePage);
        case kCompanionFamily:
            return Note(Capability::Programs, "FERLO",
                        "componente, comando " + std::to_string(command));
        case kInvokeFamily:
            return Invoke(command, fields, codePage);
        default:  // information, and families this build does not know
            return std::nullopt;
    }
}

}  // namespace

std::optional<CommandNote> SummariseCommand(unsigned short family, unsigned short command,
                                            util::BufferReader& fields, int codePage,
                                            JournalSessionState& state) {
    std::optional<CommandNote> note = SummariseFamily(family, command, fields, codePage, state);
    if (note && family != kInvokeFamily) {
        const std::optional<Capability> needed = CommandCapability(family, command);
        if (!needed) {
            return std::nullopt;
        }
        note->capability = *needed;
    }
    return note;
}

}  // namespace wtc
