// The agent's HTTP endpoints: liveness, discovery, certificate confirmation,
// local files, and the stop and restart requests of other agents.
#include <map>
#include <string>

#include "http/response.h"
#include "http/utility.h"
#include "service/instance.h"
#include "service/session.h"
#include "util/protocol_words.h"
#include "wtc/agent.h"

#include "wtc/wtc-private.h"

namespace {

// The body of a discovery answer, or empty for the 400 page; busy when the
// instance file's lock could not be had in time (the 503 page).
wxString Discover(bool& busy, const wtc::Agent& agent, http::Connection* connection,
                  http::Request* request) {
    const wxString& method = request->GetMethod();
    if (method != "GET" && method != "POST") {
        return wxString();
    }
    wxString callback = request->GetQuery()["jsoncallback"];
    if (callback.empty()) {
        callback = request->GetQuery()["callback"];
    }
    if (!_wtcIsCallbackName(callback)) {
        return wxString();
    }
    // A caller whose process cannot be found belongs to no known session.
    const unsigned pid =
        getPidOfConnection(connection->GetPeerEndpoint(), connection->GetLocalEndpoint());
    if (pid == kNoId) {
        return wxString();
    }
    const unsigned sid = getSidFromPid(pid);
    std::map<unsigned short, INSTANCE> instances;
    if (wtcLoadInstances(instances) == InstanceLoad::LockUnavailable) {
        busy = true;
        return wxString();
    }
    for (const auto& [sslport, instance] : instances) {
        if (instance.sid != sid) {
            continue;
        }
        if (instance.sslport != agent.GetSslPort() && !wtcTestInstance(&instance)) {
            return wxString();
        }
        const unsigned short port =
            !connection->IsTls() && agent.AllowUnsecure() ? instance.port : instance.sslport;
        const wxString version = wxString::FromAscii(instance.version, sizeof instance.version);
        return wxString::Format("%s({ 'Quorix': {'version': '%s', 'port': %hu} });", callback,
                                version, port);
    }
    return wxString();
}

}  // namespace

namespace wtc {

bool Agent::OnRequest(http::Connection* connection, http::Request* request) {
    const wxString& uri = request->GetUri();
    // Wide literals throughout: a narrow one is converted through the C
    // library's multibyte conversion on every use.
    if (!_wtcIsLocalHost(request->GetHeaders()[wxS("Host")])) {
        return connection->Send(http::Response(connection, request, http::Status::BadRequest));
    }
    http::Response response(connection, request, http::Status::OK);
    http::Headers& headers = response.GetHeaders();
    headers.Set(wxS("Access-Control-Allow-Origin"), wxS("*"));
    headers.Set(wxS("Access-Control-Allow-Methods"), wxS("POST, GET"));
    headers.Set(wxS("Access-Control-Max-Age"), wxS("1000"));
    headers.Set(wxS("Access-Control-Allow-Headers"), wxS("X-Requested-With"));
    headers.Set(wxS("X-Content-Type-Options"), wxS("nosniff"));
    wxString body;
    wxString contentType;

    if (wtc::kControlRequestsServed && (http::Utility::EqualsAscii(uri, wtc::kRestartPath) ||
                                        http::Utility::EqualsAscii(uri, wtc::kStopPath))) {
        if (request->GetHeaders()[wtc::kControlHeader] == "1") {
            RequestExit();
            body = "ok";
        }
    } else if (http::Utility::EqualsAscii(uri, wtc::kPingPath)) {
        body = wxS("pong");
        contentType = wxS("text/plain");
    } else if (http::Utility::EqualsAscii(uri, wtc::kDiscoveryPath)) {
        bool busy = false;
        body = Discover(busy, *this, connection, request);
        if (busy) {
            return connection->Send(
                http::Response(connection, request, http::Status::ServiceUnavailable));
        }
        contentType = "text/javascript";
    } else if (http::Utility::EqualsAscii(uri, wtc::kCertificateAcceptedPath)) {
        body = "Ora potete usare Quorix tramite connessione SSL";
        contentType = "text/plain";
    } else if (uri.StartsWith(wtc::kLocalFilePrefix)) {
        const wxString path = _wtcDecodeLocalPath(uri.Mid(strlen(wtc::kLocalFilePrefix)));
        return connection->Send(http::Response(connection, request, path, wxString()));
    }

    if (body.empty()) {
        return connection->Send(http::Response(connection, request, http::Status::BadRequest));
    }
    const std::string bytes = http::Utility::ToUtf8(body);
    if (!contentType.empty()) {
        headers.Set(wxS("Content-Type"), contentType);
    }
    headers.Set(wxS("Content-Length"), std::to_wstring(bytes.size()));
    response.AppendBody(bytes.data(), bytes.size());
    return connection->Send(response);
}

}  // namespace wtc
