// The agent's HTTP endpoints: liveness, discovery, certificate confirmation,
// local files, and the stop and restart requests of other agents.
#include <map>

#include "http/response.h"
#include "http/utility.h"
#include "service/instance.h"
#include "service/ports.h"
#include "service/session.h"
#include "ui/settings.h"
#include "wtc/listening.h"
#include "wtc/protocol_words.h"

void _wtcRequestExit();

// True for "127.0.0.1" and "localhost", with or without a port.
bool _wtcIsLocalHost(const wxString& host) {
    wxString name = host;
    const int colon = name.Find(':');
    if (colon != wxNOT_FOUND) {
        const wxString port = name.Mid(static_cast<size_t>(colon) + 1);
        if (port.empty() || !port.IsNumber()) {
            return false;
        }
        name = name.Left(static_cast<size_t>(colon));
    }
    return name == "127.0.0.1" || name.IsSameAs("localhost", false);
}

namespace {

// A JavaScript identifier path ("cb", "jQuery123_456", "a.b.$c"): the name is
// written into the answer as code, so nothing else may pass.
bool IsCallbackName(const wxString& name) {
    if (name.empty() || name.length() > 256) {
        return false;
    }
    bool segmentStart = true;
    for (wxUniChar c : name) {
        const bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            if (segmentStart) {
                return false;
            }
            segmentStart = true;
        } else if (letter || (digit && !segmentStart)) {
            segmentStart = false;
        } else {
            return false;
        }
    }
    return !segmentStart;
}

// "%XX" becomes that byte, the bytes are read as UTF-8, "+" stays "+". A NUL
// byte gives the empty path: the file system would stop reading the name
// there, so "/a.txt%00.html" would serve /a.txt typed as HTML.
wxString DecodeLocalPath(const wxString& encoded) {
    const std::string in = http::Utility::ToUtf8(encoded);
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && isxdigit(static_cast<unsigned char>(in[i + 1])) &&
            isxdigit(static_cast<unsigned char>(in[i + 2]))) {
            const char byte = static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            if (byte == '\0') {
                return wxString();
            }
            out += byte;
            i += 2;
        } else {
            out += in[i];
        }
    }
    return wxString::FromUTF8(out.data(), out.size());
}

// The body of a discovery answer, or empty for the 400 page.
wxString Discover(http::Connection* connection, http::Request* request) {
    const wxString& method = request->GetMethod();
    if (method != "GET" && method != "POST") {
        return wxString();
    }
    wxString callback = request->GetQuery()["jsoncallback"];
    if (callback.empty()) {
        callback = request->GetQuery()["callback"];
    }
    if (!IsCallbackName(callback)) {
        return wxString();
    }
    // A caller whose process cannot be found belongs to no known session.
    const unsigned pid = getPidFromPort(connection->GetPeerPort());
    if (pid == kNoId) {
        return wxString();
    }
    const unsigned sid = getSidFromPid(pid);
    std::map<unsigned short, INSTANCE> instances;
    wtcLoadInstances(instances);
    for (const auto& [sslport, instance] : instances) {
        if (instance.sid != sid) {
            continue;
        }
        if (instance.sslport != g_sslport && !wtcTestInstance(&instance)) {
            return wxString();
        }
        const unsigned short port =
            !connection->IsTls() && g_allowUnsecure ? instance.port : instance.sslport;
        const wxString version = wxString::FromAscii(instance.version, sizeof instance.version);
        return wxString::Format("%s({ 'Quorix': {'version': '%s', 'port': %hu} });", callback,
                                version, port);
    }
    return wxString();
}

}  // namespace

bool _wtcRequestHandler(http::Connection* connection, http::Request* request) {
    const wxString& uri = request->GetUri();
    if (!_wtcIsLocalHost(request->GetHeaders()["Host"])) {
        return connection->Send(http::Response(connection, request, http::Status::BadRequest));
    }
    http::Response response(connection, request, http::Status::OK);
    http::Headers& headers = response.GetHeaders();
    headers.Set("Access-Control-Allow-Origin", "*");
    headers.Set("Access-Control-Allow-Methods", "POST, GET");
    headers.Set("Access-Control-Max-Age", "1000");
    headers.Set("Access-Control-Allow-Headers", "X-Requested-With");
    headers.Set("X-Content-Type-Options", "nosniff");
    wxString body;
    wxString contentType;

    if (uri == wtc::kRestartPath || uri == wtc::kStopPath) {
        if (request->GetHeaders()[wtc::kControlHeader] == "1") {
            _wtcRequestExit();
            body = "ok";
        }
    } else if (uri == wtc::kPingPath) {
        body = "pong";
        contentType = "text/plain";
    } else if (uri == wtc::kDiscoveryPath) {
        body = Discover(connection, request);
        contentType = "text/javascript";
    } else if (uri == wtc::kCertificateAcceptedPath) {
        body = "Ora potete usare Quorix tramite connessione SSL";
        contentType = "text/plain";
    } else if (uri.StartsWith(wtc::kLocalFilePrefix)) {
        const wxString path = DecodeLocalPath(uri.Mid(strlen(wtc::kLocalFilePrefix)));
        return connection->Send(http::Response(connection, request, path, wxString()));
    }

    if (body.empty()) {
        return connection->Send(http::Response(connection, request, http::Status::BadRequest));
    }
    const std::string bytes = http::Utility::ToUtf8(body);
    if (!contentType.empty()) {
        headers.Set("Content-Type", contentType);
    }
    headers.Set("Content-Length", wxString::Format("%ld", static_cast<long>(bytes.size())));
    response.AppendBody(bytes.data(), bytes.size());
    return connection->Send(response);
}
