// The invoke family's Linux side: the kernel's host name, the XDG folders,
// xdg-open for mail addresses, and screen pictures in the working folder.
#include <fcntl.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cstdlib>

#include "nix/nix-os.h"
#include "protocol/invoke-private.h"

namespace invoke {

std::string HostName(Worker*) {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        name[0] = '\0';
    }
    return name;
}

SpecialFolders Folders() {
    SpecialFolders folders;
    folders.documents = wxStandardPaths::Get().GetDocumentsDir();
    folders.home = wxGetHomeDir();
    if (folders.home.empty() || !wxDirExists(folders.home)) {
        folders.home = folders.documents;
    }
    folders.desktop = folders.home + "/Desktop";
    if (!wxDirExists(folders.desktop)) {
        folders.desktop = folders.documents;
    }
    folders.temp = wxFileName::GetTempDir();
    const char* workdir = std::getenv("QUORIX_WORKDIR");
    folders.workdir = wxString::FromUTF8(workdir != nullptr ? workdir : "");
    return folders;
}

bool OpenMailAddress(const std::string& address) {
    nix::Launch launch;
    launch.argv = {"xdg-open", address};
    return nix::nixStart(launch);
}

std::string SaveScreenPicture(const std::string& bytes) {
    const char* workdir = std::getenv("QUORIX_WORKDIR");
    std::string folder = workdir != nullptr ? workdir : "";
    if (folder.empty()) {
        folder = std::string(wxFileName::GetTempDir().utf8_str());
    }
    // The screenshot may show anything on the user's screen: readable by the
    // user alone (mkstemp creates it so).
    std::string path = folder + "/wtcXXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        return std::string();
    }
    bool written = true;
    for (size_t done = 0; done < bytes.size() && written;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(path.c_str());
        return std::string();
    }
    return path;
}

void ReportMissingScreenPicture() {}

}  // namespace invoke
