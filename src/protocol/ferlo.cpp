#include "protocol/ferlo.h"

#include <sys/utsname.h>
#include <unistd.h>
#include <wx/filename.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "json/json.h"
#include "logging/relay.h"
#include "portability/ini_file.h"
#include "protocol/answer_block.h"
#include "protocol/tarvo.h"
#include "util/buffer.h"
#include "wtc/session.h"
#include "wtc/worker.h"

namespace {

using portability::GetPrivateProfileStringA;
using portability::WritePrivateProfileStringA;

constexpr char kWorkstationSection[] = "ID_POSTAZIONE";

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return std::string();
    }
    return name;
}

std::string OsVersion() {
    struct utsname info {};
    int major = 0, minor = 0;
    if (::uname(&info) == 0) {
        std::sscanf(info.release, "%d.%d", &major, &minor);
    }
    return std::to_string(major) + "." + std::to_string(minor);
}

// The login name the page's server gave for the session, as one file name
// ("local" when there is none): it comes from outside, so a "/" in it must
// not lead the INI file into another folder.
std::string LoginFileName(Worker* worker) {
    wxString login;
    if (worker != nullptr) {
        worker->WithSession([&](http::Connection&, wtc::Session& session) {
            login = session.GetIdentity().loginName;
        });
    }
    std::string name(login.utf8_str());
    for (char& c : name) {
        if (c == '/') {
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
    alias.Set("HOSTNAME", HostName().c_str());
    alias.Set("PLINDER_THINCLIENT", "WINDOWS");
    alias.Set("PLINDER_PLATFORM", "LINUX");
    alias.Set("ZNR_ACUTHINTYPE", "RENDERING");
    alias.Set("ZNR_OSVER", OsVersion().c_str());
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
        alias.Set("ZNR_DIR", folder);
    }
    alias.Set("ID_POSTAZIONE", number);
    if (present) {
        alias.Set("ZNR_TARVODIR", folder);
        alias.Set("ZNR_TARVOVER", "20500001");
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
        alias.Set("ZNR_DIRTMP", wxString::FromUTF8(tempFolder.c_str()));
    }
    const char* workdir = std::getenv("QUORIX_WORKDIR");
    alias.Set("QUORIX_WORKDIR", wxString::FromUTF8(workdir != nullptr ? workdir : ""));

    util::JsonValue block = util::JsonValue::Object();
    block.Set("response", alias);
    return std::string(util::JsonWriter::Write(block).utf8_str());
}

const char* wtcFERLOCallHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    unsigned short command = 0;
    if (!reader.GetInteger(&command) || command != 1) {
        return nullptr;
    }
    // The versions and address the server expects; the Linux build updates
    // nothing, so they are only read.
    wxString companionVersion, address, agentVersion;
    if (reader.GetString(&companionVersion, worker->GetCodePage()) &&
        reader.GetString(&address, worker->GetCodePage())) {
        reader.GetString(&agentVersion, worker->GetCodePage());
    }
    return answer_block::Text("{\"response\": true}", length);
}
