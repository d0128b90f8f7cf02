#include "win/win-autostart.h"

#include <windows.h>

namespace win {

bool SetAutoStartValue(bool enable, const wxString& programPath) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LSTATUS status;
    if (enable) {
        const std::wstring command = L"\"" + programPath.ToStdWstring() + L"\"";
        status = ::RegSetValueExW(key, kRunValueName, 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(command.c_str()),
                                  static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = ::RegDeleteValueW(key, kRunValueName);
        if (status == ERROR_FILE_NOT_FOUND) {
            status = ERROR_SUCCESS;
        }
    }
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool AutoStartValuePresent() {
    return ::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, RRF_RT_REG_SZ, nullptr,
                          nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace win
