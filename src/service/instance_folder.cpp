#include <sys/stat.h>
#include <wx/log.h>

#include <cerrno>
#include <mutex>

#include "service/service-private.h"

namespace {
std::mutex sFolderLock;
std::string sFolder;  // empty: the default folder
}  // namespace

void wtcSetInstanceFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(sFolderLock);
    sFolder = folder;
}

std::string wtcGetInstanceFolder() {
    std::lock_guard<std::mutex> guard(sFolderLock);
    return sFolder.empty() ? std::string(kDefaultInstanceFolder) : sFolder;
}

std::string _wtcInstancePath(const std::string& fileName) {
    const std::string folder = wtcGetInstanceFolder();
    // Every agent of the machine shares the folder: whoever comes first makes it.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        wxLogDebug("Errore %d durante la creazione della cartella delle istanze", errno);
    }
    return folder + "/" + fileName;
}
