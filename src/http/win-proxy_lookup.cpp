#include <windows.h>
#include <wx/string.h>

#include "http/proxy_lookup.h"
#include "logging/relay.h"

namespace http::client {
namespace {

// A value of the current user's key as text (numbers in decimal); empty
// when missing.
wxString ReadValue(const wchar_t* key, const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ | RRF_RT_REG_DWORD, &type, nullptr,
                     &size) != ERROR_SUCCESS) {
        return wxString();
    }
    if (type == REG_DWORD) {
        DWORD number = 0;
        size = sizeof number;
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &number, &size) !=
            ERROR_SUCCESS) {
            return wxString();
        }
        return wxString::Format("%lu", number);
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
        ERROR_SUCCESS) {
        return wxString();
    }
    return wxString(text.c_str());
}

}  // namespace

std::string _httpProxy() {
    static const wchar_t kClientKey[] = L"SOFTWARE\\Vantrel\\Morvik\\TARVO";
    static const wchar_t kInternetKey[] =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    wxString proxy;
    if (ReadValue(kClientKey, L"Proxy") == "1") {
        proxy =
            ReadValue(kClientKey, L"ProxyIndirizzo") + ":" + ReadValue(kClientKey, L"ProxyPorta");
    } else if (ReadValue(kInternetKey, L"ProxyEnable") == "1") {
        proxy = ReadValue(kInternetKey, L"ProxyServer");
    }
    if (proxy.empty()) {
        return std::string();
    }
    QX_LOG_DEBUG("Rilevato proxy - indirizzo: '%s'", proxy);
    return proxy.utf8_string();
}

}  // namespace http::client
