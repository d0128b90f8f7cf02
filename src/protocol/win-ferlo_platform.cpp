// The Windows values of the alias block: the computer's DNS host name, the
// system's real version (RtlGetVersion: GetVersionEx answers what the
// program's manifest claims) and paths in double quotes when they hold a
// space, as command lines need them.
#include <windows.h>

#include "protocol/ferlo-private.h"

namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

std::string _ferloHostName() {
    wchar_t name[256] = {};
    DWORD size = static_cast<DWORD>(sizeof name / sizeof name[0]);
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) {
        return std::string();
    }
    return wxString(name, size).utf8_string();
}

std::string _ferloOsVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    bool known = false;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        // A function pointer of another type: the documented way to reach
        // the kernel's own version call.
        auto* call = reinterpret_cast<RtlGetVersionFunction>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        known = call != nullptr && call(&info) == 0;
    }
    if (!known) {
        return "0.0";
    }
    return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
}

const char* _ferloPlatform() {
    return "WINDOWS";
}

wxString _ferloPathValue(const wxString& path) {
    if (path.Find(' ') == wxNOT_FOUND) {
        return path;
    }
    return "\"" + path + "\"";
}

wxString _ferloClientVersion(const wxString& installed) {
    return installed;
}

const char* _ferloNameSeparators() {
    return "/\\:";
}
