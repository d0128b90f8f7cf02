#include "ui/settings_file.h"

namespace ui {

const char kPairingsKey[] = "Huxj88hA";

std::unique_ptr<wxFileConfig> OpenSettingsStore(const wxString& localFile,
                                                const wxString& globalFile) {
    // Application "Quorix" and vendor "Vantrel": without file names the
    // toolkit takes ~/.Quorix and /etc/Quorix.conf.
    return std::make_unique<wxFileConfig>("Quorix", "Vantrel", localFile, globalFile,
                                          wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}

}  // namespace ui
