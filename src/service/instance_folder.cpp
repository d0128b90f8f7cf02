#include <mutex>

#include "service/instance.h"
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
    return sFolder.empty() ? _wtcDefaultInstanceFolder() : sFolder;
}

std::string _wtcInstancePath(const std::string& fileName) {
    const std::string folder = wtcGetInstanceFolder();
    _wtcMakeInstanceFolder(folder);
    return folder + "/" + fileName;
}
