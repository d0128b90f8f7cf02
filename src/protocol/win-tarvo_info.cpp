// The client program on Windows: its folder and version are the values
// "Dir" and "Ver" of the current user's key that its installer writes.
#include <windows.h>

#include "protocol/tarvo.h"
#include "util/protocol_words.h"

namespace {

constexpr wchar_t kClientKey[] = L"Software\\Vantrel\\Morvik\\TARVO";

// A value of the client program's key as text (a number in decimal); empty
// when missing.
wxString ReadValue(const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kClientKey, name, RRF_RT_REG_SZ | RRF_RT_REG_DWORD, &type,
                     nullptr, &size) != ERROR_SUCCESS) {
        return wxString();
    }
    if (type == REG_DWORD) {
        DWORD number = 0;
        size = sizeof number;
        if (RegGetValueW(HKEY_CURRENT_USER, kClientKey, name, RRF_RT_REG_DWORD, nullptr, &number,
                         &size) != ERROR_SUCCESS) {
            return wxString();
        }
        return wxString::Format("%lu", number);
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kClientKey, name, RRF_RT_REG_SZ, nullptr, text.data(),
                     &size) != ERROR_SUCCESS) {
        return wxString();
    }
    return wxString(text.c_str());
}

}  // namespace

bool tarvoReadInfo(wxString& folder, wxString& version) {
    folder = ReadValue(L"Dir");
    const wxString installed = ReadValue(L"Ver");
    // An absent version, or 0, means that the program is not installed.
    unsigned long number = 0;
    if (installed.empty() || (installed.ToULong(&number) && number == 0)) {
        return false;
    }
    version = installed;
    return true;
}

bool tarvoGetVersion(wxString& version) {
    version = wtc::kVersion;
    return true;
}
