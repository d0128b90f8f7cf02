#include "protocol/protocol-info.h"

#include <wx/buffer.h>

#include "logging/relay.h"
#include "protocol/answer_block.h"
#include "util/text_encoding.h"
#include "wtc/session.h"
#include "wtc/worker.h"

namespace {

enum InfoCommand : unsigned short { kEncoding = 0, kClientProgram = 1, kClose = 2 };

const char* SetEncoding(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    // The name itself is always read in the local encoding.
    wxString name;
    if (!reader.GetString(&name, 0)) {
        return answer_block::Response(false, length);
    }
    worker->SetCodePage(name.IsSameAs("utf8", false) ? util::kCodePageUtf8 : 0);
    QX_LOG_DEBUG("INFO|ENCODING: '%s' -> %d", name, worker->GetCodePage());
    return answer_block::Response(true, length);
}

const char* SetClientProgramCommand(Worker* worker, util::BufferReader& reader,
                                    unsigned int* length) {
    unsigned int version = 0;
    wxString address;
    if (!reader.GetInteger(&version) || !reader.GetString(&address, worker->GetCodePage())) {
        return answer_block::Response(false, length);
    }
    wtc::Session::ClientProgram program;
    program.expectedVersion = static_cast<int>(version);
    program.downloadAddress = address;
    const bool stored = worker->WithSession(
        [&](http::Connection&, wtc::Session& session) { session.SetClientProgram(program); });
    return answer_block::Response(stored, length);
}

// The answer must still reach the page, so the worker is not closed here (a
// closed worker drops the answer of its running command). It leaves the
// session's worker map now (retired: a closing connection still ends it), so that the page's next
// frame starts a fresh worker, and ends once this answer is sent: at the exit frame queued here.
const char* Close(Worker* worker, unsigned int* length) {
    worker->WithSession([worker](http::Connection&, wtc::Session& session) {
        session.RetireWorker(worker->GetId(), worker);
    });
    wxMemoryBuffer exitFrame;
    exitFrame.AppendData("EXIT", 4);
    worker->Post(exitFrame);
    return answer_block::Response(true, length);
}

}  // namespace

const char* wtcInfoHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    *length = 0;
    unsigned short command = 0;
    if (!reader.GetInteger(&command)) {
        return answer_block::Response(false, length);
    }
    switch (command) {
        case kEncoding:
            return SetEncoding(worker, reader, length);
        case kClientProgram:
            return SetClientProgramCommand(worker, reader, length);
        case kClose:
            return Close(worker, length);
        default:
            return nullptr;
    }
}
