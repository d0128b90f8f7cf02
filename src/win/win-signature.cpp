#include "win/win-signature.h"

// windows.h before the trust headers, which need its types.
#include <windows.h>
// clang-format off
#include <softpub.h>
#include <wintrust.h>
// clang-format on

#include "logging/relay.h"

namespace win {

bool winSignatureTrusted(const wxString& path) {
    const std::wstring file = path.ToStdWstring();
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = file.c_str();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The verification's state is released whatever it found.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (status != ERROR_SUCCESS) {
        QX_LOG_ERROR("Firma del programma '%s' non valida: 0x%08lx", path,
                     static_cast<unsigned long>(status));
        return false;
    }
    return true;
}

}  // namespace win
