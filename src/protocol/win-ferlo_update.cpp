// The agent's own update: an installer fetched from the session's server and
// started once its signature is trusted. A page can name any address, so
// neither the address nor the file is taken on trust.
// winsock2.h before windows.h, which the toolkit's headers bring.
#include <winsock2.h>
#include <wx/string.h>

#include "http/client.h"
#include "logging/relay.h"
#include "protocol/ferlo-private.h"
#include "protocol/update_address.h"
#include "win/win-os.h"
#include "wtc/agent.h"
#include "wtc/progress_frames.h"
#include "wtc/session.h"
#include "wtc/worker.h"

namespace {

// The page's origin, which the session was admitted for.
wxString OriginOf(Worker* worker) {
    wxString origin;
    worker->WithSession([&](http::Connection&, wtc::Session& session) { origin = session.origin; });
    return origin;
}

}  // namespace

bool _ferloStartUpdate(Worker* worker, const wxString& address) {
    const wxString origin = OriginOf(worker);
    if (!ferloUpdateAddressAllowed(address, origin)) {
        QX_LOG_ERROR(
            "Aggiornamento rifiutato: l'indirizzo '%s' non e' https sul server della "
            "sessione ('%s')",
            address, origin);
        return false;
    }
    const wxString path = win::winNewTempFile("quorix-update", ".exe");
    if (path.empty()) {
        QX_LOG_ERROR("Aggiornamento: impossibile creare il file temporaneo");
        return false;
    }
    wtc::ProgressFrames progress(worker);
    const bool downloaded =
        http::client::Get(address.utf8_str(), nullptr, path.mb_str(*wxConvFileName),
                          wtc::TransferOptions(&progress), 0);
    bool started = false;
    if (!downloaded) {
        QX_LOG_ERROR("Aggiornamento: download di '%s' non riuscito", address);
    } else if (!worker->GetServices().TrustsDownloadedProgram(path)) {
        QX_LOG_ERROR("Aggiornamento rifiutato: '%s' non ha una firma valida", address);
    } else {
        win::Execution execution;
        execution.wait = false;
        int exitCode = 0;
        unsigned long error = 0;
        started = win::winExecute("\"" + path + "\"", execution, &exitCode, &error);
        if (!started) {
            QX_LOG_ERROR("Aggiornamento: avvio di '%s' non riuscito: %s", path,
                         win::winErrorText(error));
        }
    }
    // The installer that runs keeps its file; no other is left behind.
    if (!started) {
        DeleteFileW(path.wc_str());
    }
    return started;
}
