// The companion family (100) of the Windows program: the server names the
// versions it expects, and an agent version newer than this build's makes
// the agent update itself and close.
// winsock2.h before windows.h, which the toolkit's headers bring.
#include <winsock2.h>
#include <wx/string.h>

#include "logging/relay.h"
#include "protocol/answer_block.h"
#include "protocol/ferlo-private.h"
#include "protocol/ferlo.h"
#include "util/buffer.h"
#include "util/protocol_words.h"
#include "wtc/agent.h"
#include "wtc/worker.h"

namespace {

// The connection the worker serves (null once it has gone), for the log.
const void* ConnectionOf(Worker* worker) {
    const void* connection = nullptr;
    worker->WithSession([&](http::Connection& c, wtc::Session&) { connection = &c; });
    return connection;
}

}  // namespace

const char* wtcFERLOCallHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    unsigned short command = 0;
    if (!reader.GetInteger(&command) || command != 1) {
        return nullptr;
    }
    QX_LOG_MESSAGE(wxString::FromUTF8("«b2 FERLO - CALL» «5 [wrk:%p - id:%hu - con:%p]»"),
                   static_cast<void*>(worker), worker->GetId(), ConnectionOf(worker));
    // Only the first string is expected; the later ones may be missing.
    wxString companionVersion, address, agentVersion;
    if (reader.GetString(&companionVersion, worker->GetCodePage()) &&
        reader.GetString(&address, worker->GetCodePage())) {
        reader.GetString(&agentVersion, worker->GetCodePage());
    }
    QX_LOG_MESSAGE(wxString::FromUTF8("parametri - strFERLOVersion: «4 '%s'», strFERLOURL: «4 "
                                      "'%s'», strQuorixVersion: «4 '%s'»"),
                   companionVersion, address, agentVersion);
    // Version texts have eight digits: text order is numeric order.
    if (!agentVersion.empty() && agentVersion.Cmp(wxString(wtc::kVersion)) > 0 &&
        _ferloStartUpdate(worker, address)) {
        // The update replaces this program: close the way the tray's exit
        // does, after this answer has gone out.
        worker->GetServices().RequestExit();
        return answer_block::Text("{\"response\": false}", length);
    }
    return answer_block::Text("{\"response\": true}", length);
}
