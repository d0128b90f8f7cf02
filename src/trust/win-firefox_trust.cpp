#include "trust/win-firefox_trust.h"

// winsock2.h before windows.h, which the launcher's header brings.
#include <winsock2.h>
#include <wx/ffile.h>
#include <wx/filefn.h>

#include "trust/certificate.h"
#include "trust/firefox_profiles.h"
#include "win/win-os.h"

namespace util {

namespace {

// Windows file names cannot hold a double quote, so quoting each path keeps
// it one argument whatever else it contains.
wxString Quoted(const wxString& text) {
    return "\"" + text + "\"";
}

bool RunCertutil(const wxString& certutil, const wxString& arguments) {
    win::Execution execution;
    execution.show = SW_HIDE;
    execution.wait = true;
    int exitCode = -1;
    return win::winExecute(Quoted(certutil) + " " + arguments, execution, &exitCode) &&
           exitCode == 0;
}

std::vector<std::string> ExistingProfiles(const std::string& firefoxFolder) {
    wxString text;
    wxFFile ini;
    if (!wxFileExists(wxString::FromUTF8(firefoxFolder + "\\profiles.ini")) ||
        !ini.Open(wxString::FromUTF8(firefoxFolder + "\\profiles.ini"), "rb") ||
        !ini.ReadAll(&text, wxConvUTF8)) {
        return {};
    }
    std::vector<std::string> profiles;
    for (std::string profile :
         FirefoxProfilesFromIni(std::string(text.utf8_str()), firefoxFolder)) {
        for (char& c : profile) {
            if (c == '/') {
                c = '\\';
            }
        }
        if (wxDirExists(wxString::FromUTF8(profile))) {
            profiles.push_back(profile);
        }
    }
    return profiles;
}

}  // namespace

FirefoxTrust TrustCaInFirefox(const std::string& caFile, const std::string& firefoxFolder,
                              const std::string& certutilPath) {
    FirefoxTrust result;
    const std::vector<std::string> profiles = ExistingProfiles(firefoxFolder);
    if (profiles.empty()) {
        return result;
    }
    const wxString certutil = wxString::FromUTF8(certutilPath);
    if (!wxFileExists(certutil)) {
        result.certutilMissing = true;
        return result;
    }
    const wxString nickname = Quoted(kCaNickname);
    for (const std::string& profile : profiles) {
        const wxString store = Quoted("sql:" + wxString::FromUTF8(profile));
        // The bound only matters for a store that keeps answering success.
        for (int i = 0; i < 16; ++i) {
            if (!RunCertutil(certutil, "-D -n " + nickname + " -d " + store)) {
                break;
            }
        }
        const wxString add = "-A -n " + nickname + " -t C -d " + store + " -a -i " +
                             Quoted(wxString::FromUTF8(caFile));
        (RunCertutil(certutil, add) ? result.updated : result.failed).push_back(profile);
    }
    return result;
}

}  // namespace util
