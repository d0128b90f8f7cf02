#include "wtc/session_opening.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <wx/defs.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "http/utility.h"
#include "json/json.h"
#include "ui/desk.h"
#include "ui/settings.h"
#include "util/auth.h"
#include "util/protocol_words.h"
#include "wtc/listening.h"
#include "wtc/session.h"

namespace {

constexpr size_t kRandomLength = 256;

bool SendText(http::Connection* connection, const std::string& text) {
    if (!connection->Send(http::Message(text.c_str()))) {
        wxLogDebug("Impossibile scrivere la risposta sul socket, chiusura...");
        connection->Close();
        return false;
    }
    return true;
}

void ReadIdentity(const wxString& token, wtc::Session& session) {
    const std::string key = ui::Settings::Get().IdentifiedServerKey();
    const std::string utf8 = http::Utility::ToUtf8(token);
    const std::string plain = util::auth::Decode(key.c_str(), utf8.data(), utf8.size());
    util::JsonValue identity;
    util::JsonReader::Parse(http::Utility::DecodeWire(plain.data(), plain.size()), identity, true);
    // A member that is missing reads as "true", as the reader gives it.
    session.SetIdentity(
        {identity[wtc::kPairingIdMember].AsString(), identity[wtc::kServerNameMember].AsString(),
         identity[wtc::kUserNameMember].AsString(), identity[wtc::kLoginNameMember].AsString()});
}

void OpeningMessage(http::Connection* connection, wtc::Session& session, const wxString& text) {
    wxStringTokenizer tokens(text, ",", wxTOKEN_RET_EMPTY_ALL);
    session.firstToken = tokens.GetNextToken();
    while (tokens.HasMoreTokens()) {
        const wxString token = tokens.GetNextToken();
        if (token.StartsWith(wtc::kVersionTokenPrefix)) {
            const std::string digits = http::Utility::ToUtf8(token.Mid(4));
            const long version = strtol(digits.c_str(), nullptr, 10);
            session.SetProtocolVersion(version == 0 ? 0 : 1);
        } else if (token.StartsWith(wtc::kIdentityTokenPrefix)) {
            ReadIdentity(token.Mid(4), session);
        }
    }
    const bool identified = !session.GetIdentity().pairingId.empty();
    const std::string key = identified ? ui::Settings::Get().IdentifiedServerKey()
                                       : ui::Settings::Get().AnonymousServerKey();
    const std::string first = http::Utility::ToUtf8(session.firstToken);
    const std::string opened = util::auth::Decode(key.c_str(), first.data(), first.size());
    if (opened.compare(0, 4, wtc::kCheckWord) != 0 || opened.size() < 4) {
        return;
    }
    const std::string clientKey = opened.substr(4);
    const std::string challenge = wtc::kChallengePrefix + _wtcGenerateRandomString(kRandomLength);
    session.challenge = wxString::FromAscii(challenge.c_str());
    SendText(connection, util::auth::Encode(clientKey.c_str(), challenge.data(), challenge.size()));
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

bool AskUser(http::Connection* connection, wtc::Session& session) {
    SendText(connection, wtc::kWaitingReply);
    const wtc::Session::Identity identity = session.GetIdentity();
    const wxString question = wxString::Format(
        "Il server '%s' sta richiedendo la connessione a Quorix su questa postazione:\r\n"
        "\tnome utente => %s\r\n\tnome login => %s\r\n\torigine => %s.\r\n\r\n"
        "Consentire l'accesso?",
        identity.serverName, identity.userName, identity.loginName,
        session.origin.empty() ? wxString("(nessuna)") : session.origin);
    if (wtcPostMessageBox(question, "Quorix", wxYES_NO | wxICON_QUESTION) != ui::kDeskYes) {
        return false;
    }
    ui::Settings::Get().AddPairing(identity.pairingId, session.origin);
    ui::Settings::Get().Write();
    return true;
}

// Whether a stored pairing admits this session's origin; a pairing that has no
// origin yet is bound to this one.
bool OriginGranted(const ui::Pairing& pairing, const wxString& origin) {
    if (pairing.origins.empty()) {
        ui::Settings::Get().BindPairingOrigin(pairing.id, origin);
        if (!origin.empty()) {
            ui::Settings::Get().Write();
        }
        return true;
    }
    return std::find(pairing.origins.begin(), pairing.origins.end(), origin) !=
           pairing.origins.end();
}

bool DecideAdmission(http::Connection* connection, wtc::Session& session) {
    const wxString id = session.GetIdentity().pairingId;
    if (id.empty()) {
        return g_allowUnsecure;
    }
    const std::vector<ui::Pairing> pairings = ui::Settings::Get().Pairings();
    if (ui::Settings::Get().AllowMultiPairing()) {
        for (const ui::Pairing& p : pairings) {
            if (p.id == id) {
                return OriginGranted(p, session.origin) || AskUser(connection, session);
            }
        }
        return AskUser(connection, session);
    }
    if (pairings.empty()) {
        return AskUser(connection, session);
    }
    if (pairings.front().id == id) {
        return OriginGranted(pairings.front(), session.origin) || AskUser(connection, session);
    }
    return false;  // only the first paired server is served
}

void ChallengeAnswer(http::Connection* connection, wtc::Session& session,
                     const http::Message& message) {
    if (!AnswerMatches(session, message)) {
        session.challenge.clear();
        return;
    }
    const bool admitted = DecideAdmission(connection, session);
    session.challenge.clear();
    if (admitted) {
        wtcAdmitSession(connection, session.GetProtocolVersion());
    }
    SendText(connection, admitted ? wtc::kAcceptedReply : wtc::kRefusedReply);
}

}  // namespace

std::string _wtcGenerateRandomString(int length) {
    static const char alphabet[] =
        "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    std::vector<unsigned char> bytes(static_cast<size_t>(std::max(length, 0)));
    if (!bytes.empty() && RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        wxLogError("Generatore casuale non disponibile");
        return std::string();
    }
    std::string text;
    for (unsigned char b : bytes) {
        text += alphabet[b & 63];  // 256 is a multiple of 64: no bias
    }
    return text;
}

void _wtcOpenSession(http::Connection* connection, http::Message* message) {
    wtc::Session* session = wtc::wtcGetSession(connection);
    if (session == nullptr || message->Length() < 2) {
        return;
    }
    if (session->challenge.empty()) {
        OpeningMessage(connection, *session,
                       http::Utility::DecodeWire(reinterpret_cast<const char*>(message->Bytes()),
                                                 message->Length()));
    } else {
        ChallengeAnswer(connection, *session, *message);
    }
}

void wtcInstallSessionOpening() {
    wtcSetSessionOpener(_wtcOpenSession);
}
