#include "portability/program_folder.h"
#include "ui/settings_file.h"

namespace ui {

const char kPairingsKey[] = "Pairings";

std::unique_ptr<wxFileConfig> OpenSettingsStore(const wxString& localFile,
                                                const wxString& globalFile) {
    // The settings travel with the program: "Quorix.ini" beside the .exe.
    // No system-wide file unless one is given: the toolkit's default would
    // be a file in the Windows folder.
    wxString local = localFile;
    if (local.empty()) {
        local = portability::ProgramFolder() + "Quorix.ini";
    }
    const long style =
        wxCONFIG_USE_LOCAL_FILE | (globalFile.empty() ? 0 : wxCONFIG_USE_GLOBAL_FILE);
    return std::make_unique<wxFileConfig>("Quorix", "Vantrel", local, globalFile, style);
}

}  // namespace ui
