// Declarations shared by the agent core's own sources (and its fuzz targets);
// not part of the core's interface.
#pragma once

#include <wx/string.h>

#include <optional>
#include <string>

#include "wtc/session.h"

// True for "127.0.0.1" and "localhost", with or without a numeric port.
bool _wtcIsLocalHost(const wxString& host);
// Whether the name is a JavaScript identifier path ("cb", "a.b.$c"): the
// discovery answer writes it as code, so nothing else may pass.
bool _wtcIsCallbackName(const wxString& name);
// The absolute path named by the rest of a local-file URI ("%XX" decoded, the
// bytes read as UTF-8); empty when it holds a NUL byte.
wxString _wtcDecodeLocalPath(const wxString& encoded);

namespace http {
class Connection;
class Message;
}  // namespace http
namespace wtc {
class Agent;
class Session;
}  // namespace wtc
class wxMemoryBuffer;

// Answers a command frame that no worker will take with the failure answer
// {"response": false}, under the frame's own worker and request identifiers.
void _wtcAnswerRefusedFrame(http::Connection* connection, const wtc::Session& session,
                            const wxMemoryBuffer& frame);
// The session opening of the agent: every message of a connection that is not
// yet admitted.
void _wtcOpenSession(wtc::Agent& agent, http::Connection* connection, http::Message* message);

namespace wtc {
// What an opening message says:
// "<first token>[,ver=<n>][,idt=<token>][,cap=<name>+<name>...]".
struct OpeningRead {
    wxString firstToken;
    std::optional<int> protocolVersion;         // when a version token came: 0 or 1
    std::optional<Session::Identity> identity;  // when an identity token came
    // When a capabilities token came: the capabilities it names (names this
    // build does not know are skipped).
    std::optional<wtc::CapabilityMask> capabilities;
};
}  // namespace wtc

// Splits an opening message into its tokens; identity tokens are opened with
// the identified-server key and read by the tolerant JSON reader.
wtc::OpeningRead _wtcReadOpeningMessage(const std::string& identifiedKey, const wxString& text);
// The client key inside a first token opened with key, or nothing when the
// opened text does not begin with the check word.
std::optional<std::string> _wtcOpenFirstToken(const std::string& key, const wxString& firstToken);
// length characters from the 64-character alphabet "a-z0-9A-Z-_", drawn from
// the cryptographic generator.
std::string _wtcGenerateRandomString(int length);
