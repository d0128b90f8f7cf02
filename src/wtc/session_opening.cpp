#include "wtc/wtc-private.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <wx/defs.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include "http/utility.h"
#include "json/json.h"
#include "logging/relay.h"
#include "util/auth.h"
#include "util/protocol_words.h"
#include "wtc/admission.h"
#include "wtc/agent.h"
#include "wtc/command_gate.h"
#include "wtc/session.h"
#include "wtc/wtc-private.h"

namespace {

constexpr size_t kRandomLength = 256;
// How often a waiting question checks that its page is still there.
constexpr int kPollMs = 200;

bool SendText(http::Connection* connection, const std::string& text) {
    if (!connection->Send(http::Message(text.c_str()))) {
        QX_LOG_DEBUG("Impossibile scrivere la risposta sul socket, chiusura...");
        connection->Close();
        return false;
    }
    return true;
}

void OpeningMessage(const wtc::Agent& agent, http::Connection* connection, wtc::Session& session,
                    const wxString& text) {
    const wtc::OpeningRead read = _wtcReadOpeningMessage(agent.Keys().identified, text);
    session.firstToken = read.firstToken;
    if (read.protocolVersion) {
        session.SetProtocolVersion(*read.protocolVersion);
    }
    if (read.identity) {
        session.SetIdentity(*read.identity);
    }
    session.requestedCapabilities = read.capabilities;
    const bool identified = !session.GetIdentity().pairingId.empty();
    const std::string& key = identified ? agent.Keys().identified : agent.Keys().anonymous;
    const std::optional<std::string> clientKey = _wtcOpenFirstToken(key, session.firstToken);
    if (!clientKey) {
        return;
    }
    const std::string challenge = wtc::kChallengePrefix + _wtcGenerateRandomString(kRandomLength);
    session.challenge = wxString::FromAscii(challenge.c_str());
    SendText(connection,
             util::auth::Encode(clientKey->c_str(), challenge.data(), challenge.size()));
}

// The answer holds exactly the random part, with or without one trailing
// zero byte; compared in constant time.
bool AnswerMatches(const wtc::Session& session, const http::Message& message) {
    const std::string expected = http::Utility::ToUtf8(session.challenge.Mid(8));
    size_t length = message.Length();
    if (length == expected.size() + 1 && message.Bytes()[length - 1] == 0) {
        --length;
    }
    return expected.size() == kRandomLength && length == expected.size() &&
           CRYPTO_memcmp(message.Bytes(), expected.data(), length) == 0;
}

// The pairing question, shown while the page still waits for it: it closes
// (as No) when the page's connection ends or after the question time-out.
bool AskUser(wtc::Agent& agent, http::Connection* connection, const wtc::Session& session,
             const std::function<bool()>& stillWanted) {
    SendText(connection, wtc::kWaitingReply);
    const wtc::Session::Identity identity = session.GetIdentity();
    wtc::MessageBoxRequest request;
    request.message = wxString::Format(
        "Il server '%s' sta richiedendo la connessione a Quorix su questa postazione:\r\n"
        "\tnome utente => %s\r\n\tnome login => %s\r\n\torigine => %s.\r\n%s\r\n"
        "Consentire l'accesso?",
        identity.serverName, identity.userName, identity.loginName,
        session.origin.empty() ? wxString("(nessuna)") : session.origin,
        wtc::wtcRequestedCapabilitiesLine(session.requestedCapabilities));
    request.caption = "Quorix";
    request.style = wxYES_NO | wxICON_QUESTION;
    request.stillWanted = stillWanted;
    return agent.GetDesk().MessageBox(request) == wtc::kDeskYes;
}

bool DecideAdmission(wtc::Agent& agent, http::Connection* connection, const wtc::Session& session) {
    const wtc::AgentSetup& setup = agent.Setup();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(setup.questionTimeoutMs);
    const std::function<bool()> stillWanted = [connection, deadline] {
        return !connection->PeerGone() && std::chrono::steady_clock::now() < deadline;
    };
    wtc::AdmissionRequest request;
    request.pairingId = session.GetIdentity().pairingId;
    request.origin = session.origin;
    request.allowUnsecure = agent.AllowUnsecure();
    request.capabilities = session.requestedCapabilities;
    request.now = static_cast<std::int64_t>(std::time(nullptr));
    request.lifetimeDays = agent.Services()->PairingLifetimeDays();
    if (request.pairingId.empty()) {
        return wtc::wtcDecideAdmission(agent.Pairings(), request, nullptr);
    }
    // One question per server at a time: a retry waits for the open one (whose
    // Yes may admit it without a second question).
    const wtc::QuestionSlot slot(agent.Questions(), request.pairingId, stillWanted, kPollMs);
    if (!slot.Held()) {
        return false;
    }
    return wtc::wtcDecideAdmission(agent.Pairings(), request, [&] {
        return AskUser(agent, connection, session, stillWanted);
    });
}

void ChallengeAnswer(wtc::Agent& agent, http::Connection* connection, wtc::Session& session,
                     const http::Message& message) {
    if (!AnswerMatches(session, message)) {
        session.challenge.clear();
        return;
    }
    const bool admitted = DecideAdmission(agent, connection, session);
    session.challenge.clear();
    if (admitted) {
        const wtc::Session::Identity identity = session.GetIdentity();
        session.grants = std::make_shared<wtc::SessionGrants>(identity.pairingId, session.origin,
                                                              identity.serverName);
        agent.AdmitSession(connection, session.GetProtocolVersion());
    }
    SendText(connection, admitted ? wtc::kAcceptedReply : wtc::kRefusedReply);
}

}  // namespace

wtc::OpeningRead _wtcReadOpeningMessage(const std::string& identifiedKey, const wxString& text) {
    wtc::OpeningRead read;
    wxStringTokenizer tokens(text, ",", wxTOKEN_RET_EMPTY_ALL);
    read.firstToken = tokens.GetNextToken();
    while (tokens.HasMoreTokens()) {
        const wxString token = tokens.GetNextToken();
        if (token.StartsWith(wtc::kVersionTokenPrefix)) {
            const std::string digits = http::Utility::ToUtf8(token.Mid(4));
            read.protocolVersion = strtol(digits.c_str(), nullptr, 10) == 0 ? 0 : 1;
        } else if (token.StartsWith(wtc::kCapabilitiesTokenPrefix)) {
            wtc::CapabilityMask mask = 0;
            wxStringTokenizer names(token.Mid(4), wxString(wtc::kCapabilitiesSeparator));
            while (names.HasMoreTokens()) {
                if (const auto capability =
                        wtc::CapabilityFromName(std::string(names.GetNextToken().utf8_str()))) {
                    mask |= wtc::CapabilityBit(*capability);
                }
            }
            read.capabilities = mask;
        } else if (token.StartsWith(wtc::kIdentityTokenPrefix)) {
            const std::string utf8 = http::Utility::ToUtf8(token.Mid(4));
            const std::string plain =
                util::auth::Decode(identifiedKey.c_str(), utf8.data(), utf8.size());
            util::JsonValue identity;
            util::JsonReader::Parse(http::Utility::DecodeWire(plain.data(), plain.size()), identity,
                                    true);
            // A member that is missing reads as "true", as the reader gives it.
            read.identity = wtc::Session::Identity{identity[wtc::kPairingIdMember].AsString(),
                                                   identity[wtc::kServerNameMember].AsString(),
                                                   identity[wtc::kUserNameMember].AsString(),
                                                   identity[wtc::kLoginNameMember].AsString()};
        }
    }
    return read;
}

std::optional<std::string> _wtcOpenFirstToken(const std::string& key, const wxString& firstToken) {
    const std::string first = http::Utility::ToUtf8(firstToken);
    const std::string opened = util::auth::Decode(key.c_str(), first.data(), first.size());
    if (opened.size() < 4 || opened.compare(0, 4, wtc::kCheckWord) != 0) {
        return std::nullopt;
    }
    return opened.substr(4);
}

std::string _wtcGenerateRandomString(int length) {
    static const char alphabet[] =
        "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    std::vector<unsigned char> bytes(static_cast<size_t>(std::max(length, 0)));
    if (!bytes.empty() && RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        QX_LOG_ERROR("Generatore casuale non disponibile");
        return std::string();
    }
    std::string text;
    for (unsigned char b : bytes) {
        text += alphabet[b & 63];  // 256 is a multiple of 64: no bias
    }
    return text;
}

void _wtcOpenSession(wtc::Agent& agent, http::Connection* connection, http::Message* message) {
    wtc::Session* session = wtc::wtcGetSession(connection);
    if (session == nullptr || message->Length() < 2) {
        return;
    }
    if (session->challenge.empty()) {
        OpeningMessage(agent, connection, *session,
                       http::Utility::DecodeWire(reinterpret_cast<const char*>(message->Bytes()),
                                                 message->Length()));
    } else {
        ChallengeAnswer(agent, connection, *session, *message);
    }
}
