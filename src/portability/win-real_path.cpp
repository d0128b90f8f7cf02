#include <windows.h>

#include <vector>

#include "portability/real_path.h"

namespace portability {

bool RealPath(const wxString& path, wxString& resolved) {
    // Backup semantics: folders open too; links are followed by the open.
    const HANDLE file =
        CreateFileW(path.wc_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetFinalPathNameByHandleW(
        file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (length == 0 || length >= buffer.size()) {
        return false;
    }
    wxString text(buffer.data(), length);
    if (text.StartsWith("\\\\?\\UNC\\")) {
        text = "\\\\" + text.Mid(8);
    } else if (text.StartsWith("\\\\?\\")) {
        text = text.Mid(4);
    }
    text.Replace("\\", "/");
    resolved = text;
    return true;
}

}  // namespace portability
