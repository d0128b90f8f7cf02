#include <wx/string.h>

#include "json/json.h"
#include "protocol/answer_block.h"
#include "protocol/exec.h"
#include "protocol/ferlo.h"
#include "protocol/protocol-shell.h"
#include "util/buffer.h"
#include "wtc/worker.h"

namespace {

constexpr unsigned short kExec = 1;
constexpr unsigned short kBuildAlias = 2;
constexpr unsigned short kShell = 3;

constexpr char kFalse[] = "{\"response\": false}";

const char* Exec(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    wxString commandLine;
    unsigned short flags = 0;
    if (!reader.GetString(&commandLine, worker->GetCodePage()) || !reader.GetInteger(&flags)) {
        return answer_block::Text(kFalse, length);
    }
    const int result = wtcExecute(commandLine.utf8_str(), flags, worker);
    return answer_block::Text("{\"response\": {\"retCode\": " + std::to_string(result) + "}}",
                              length);
}

const char* BuildAlias(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    wxString server;
    unsigned short workstation = 0;
    if (!reader.GetString(&server, worker->GetCodePage()) || !reader.GetInteger(&workstation)) {
        return answer_block::Text(kFalse, length);
    }
    return answer_block::Text(ferloBuildAlias(server.utf8_str(), workstation, worker), length);
}

const char* Shell(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    wxString verb, path;
    unsigned int flags = 0;
    if (!reader.GetString(&verb, worker->GetCodePage()) ||
        !reader.GetString(&path, worker->GetCodePage()) || !reader.GetInteger(&flags)) {
        return answer_block::Text(kFalse, length);
    }
    const wxString answer = util::JsonWriter::Write(wtcShellExecute(verb, path, flags));
    return answer_block::Text(std::string(answer.utf8_str()), length);
}

}  // namespace

const char* wtcExecHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    unsigned short command = 0;
    if (!reader.GetInteger(&command)) {
        return nullptr;
    }
    switch (command) {
        case kExec:
            return Exec(worker, reader, length);
        case kBuildAlias:
            return BuildAlias(worker, reader, length);
        case kShell:
            return Shell(worker, reader, length);
        default:
            return nullptr;
    }
}
