#include "protocol/tarvo.h"

#include <cstdlib>
#include <filesystem>

#include "logging/relay.h"
#include "util/protocol_words.h"
#include "wtc/session.h"

bool tarvoReadInfo(wxString& folder, wxString& version) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return false;
    }
    const std::string path = std::string(home) + "/Quorix";
    folder = wxString::FromUTF8(path.c_str());
    std::error_code error;
    if (!std::filesystem::exists(path + "/tarvo", error)) {
        return false;
    }
    version = wtc::kVersion;
    return true;
}

bool tarvoGetVersion(wxString& version) {
    version = wtc::kVersion;
    return true;
}

bool tarvoCheckInstall(const http::Connection* connection) {
    wxString folder, version;
    long installed = 0;
    if (tarvoReadInfo(folder, version) && !version.ToLong(&installed)) {
        installed = 0;
    }
    int expected = 0;
    if (wtc::Session* session = wtc::wtcGetSession(const_cast<http::Connection*>(connection))) {
        expected = session->GetClientProgram().expectedVersion;
    }
    if (installed == 0 || installed < expected) {
        QX_LOG_ERROR("TARVO non presente o non aggiornato (installato %ld, richiesto %d)",
                     installed, expected);
        return false;
    }
    return true;
}
