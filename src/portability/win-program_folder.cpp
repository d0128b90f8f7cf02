#include <windows.h>

#include <vector>

#include "portability/program_folder.h"

namespace portability {

wxString ProgramFolder() {
    // The module's own name, grown until it fits (long paths).
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return wxString();
        }
        if (length < name.size()) {
            const wxString path(name.data(), length);
            return path.substr(0, path.find_last_of(L"\\/") + 1);
        }
        name.resize(name.size() * 2);
    }
}

}  // namespace portability
