#include "protocol/ferlo.h"

#include <wx/filename.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "json/json.h"
#include "logging/relay.h"
#include "portability/ini_file.h"
#include "protocol/ferlo-private.h"
#include "protocol/tarvo.h"
#include "wtc/session.h"
#include "wtc/worker.h"

namespace {

using portability::GetPrivateProfileStringA;
using portability::WritePrivateProfileStringA;

constexpr char kWorkstationSection[] = "ID_POSTAZIONE";

// The login name the page's server gave for the session, as one file name
// ("local" when there is none): it comes from outside, so a folder separator
// in it must not lead the INI file into another folder.
std::string LoginFileName(Worker* worker) {
    wxString login;
    if (worker != nullptr) {
        worker->WithSession([&](http::Connection&, wtc::Session& session) {
            login = session.GetIdentity().loginName;
        });
    }
    std::string name(login.utf8_str());
    for (char& c : name) {
        if (c != '\0' && std::strchr(_ferloNameSeparators(), c) != nullptr) {
            c = '_';
        }
    }
    return name.empty() ? std::string("local") : name;
}

bool MakeFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

// The workstation number remembered for the server, storing the request's
// number when none is remembered yet. INI failures only cost the memory.
long Workstation(const std::string& iniFile, const char* server, unsigned short requested) {
    if (!iniFile.empty()) {
        char stored[64] = {};
        GetPrivateProfileStringA(kWorkstationSection, server, "", stored, sizeof stored,
                                 iniFile.c_str());
        const std::string value(stored);
        if (!value.empty() && value != "none") {
            return std::strtol(stored, nullptr, 10);
        }
        if (!WritePrivateProfileStringA(kWorkstationSection, server,
                                        std::to_string(requested).c_str(), iniFile.c_str())) {
            QX_LOG_ERROR("Impossibile memorizzare la postazione in '%s'", iniFile);
        }
    }
    return requested;
}

}  // namespace

std::string ferloBuildAlias(const char* server, unsigned short workstation, Worker* worker) {
    const wxString pid = worker != nullptr ? worker->GetZNRPid() : wxString();
    util::JsonValue alias = util::JsonValue::Object();
    alias.Set("SESSIONNAME", "Console");
    alias.Set("HOSTNAME", wxString::FromUTF8(_ferloHostName().c_str()));
    alias.Set("PLINDER_THINCLIENT", "WINDOWS");
    alias.Set("PLINDER_PLATFORM", _ferloPlatform());
    alias.Set("ZNR_ACUTHINTYPE", "RENDERING");
    alias.Set("ZNR_OSVER", _ferloOsVersion().c_str());
    alias.Set("ZNR_PID", pid);

    wxString folder, version;
    const bool present = tarvoReadInfo(folder, version);
    const std::string clientFolder(folder.utf8_str());

    std::string configFolder;
    if (const char* configured = std::getenv("KV_FERLO_CNF"); configured != nullptr) {
        configFolder = configured;
    } else if (!clientFolder.empty()) {
        configFolder = clientFolder + "/cnf";
    }
    std::string iniFile;
    if (!configFolder.empty()) {
        MakeFolder(configFolder);
        iniFile = configFolder + "/" + LoginFileName(worker) + ".ini";
    }
    const long number = Workstation(iniFile, server != nullptr ? server : "", workstation);

    if (!folder.empty()) {
        alias.Set("ZNR_DIR", _ferloPathValue(folder));
    }
    alias.Set("ID_POSTAZIONE", number);
    if (present) {
        alias.Set("ZNR_TARVODIR", _ferloPathValue(folder));
        alias.Set("ZNR_TARVOVER", _ferloClientVersion(version));
        // Recreated empty for every alias request of the session.
        const std::string workFolder = clientFolder + "/workdir/" + std::string(pid.utf8_str());
        std::error_code error;
        std::filesystem::remove_all(workFolder, error);
        if (!MakeFolder(workFolder)) {
            QX_LOG_ERROR("Impossibile creare la cartella di lavoro '%s'", workFolder);
        }
    }
    const std::string tempFolder = std::string(wxFileName::GetTempDir().utf8_str()) +
                                   "/ferlo_tmp_" + std::string(pid.utf8_str()) + "_";
    if (MakeFolder(tempFolder)) {
        alias.Set("ZNR_DIRTMP", _ferloPathValue(wxString::FromUTF8(tempFolder.c_str())));
    }
    const char* workdir = std::getenv("QUORIX_WORKDIR");
    alias.Set("QUORIX_WORKDIR",
              _ferloPathValue(wxString::FromUTF8(workdir != nullptr ? workdir : "")));

    util::JsonValue block = util::JsonValue::Object();
    block.Set("response", alias);
    return std::string(util::JsonWriter::Write(block).utf8_str());
}
