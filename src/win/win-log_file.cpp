#include "win/win-log_file.h"

#include <windows.h>
#include <wx/filename.h>

#include <string>

namespace win {
namespace {

// The source file's name without folder and extension.
wxString BareName(const char* file) {
    if (file == nullptr) {
        return wxString();
    }
    wxString name = wxString::FromUTF8(file);
    const size_t slash = name.find_last_of("/\\");
    if (slash != wxString::npos) {
        name = name.substr(slash + 1);
    }
    const size_t dot = name.rfind('.');
    return dot == wxString::npos ? name : name.substr(0, dot);
}

}  // namespace

wxString winFormatLogLine(const wxDateTime& when, const char* file, int line, const char* function,
                          const wxString& message) {
    return wxString::Format(
        L"[\u00abi8 %04d/%02d/%02d-%02d:%02d:%02d:%04d\u00bb] \u00ab4 %s\u00bb "
        L"(\u00ab1 %d\u00bb|\u00ab6 %s\u00bb): %s\r\n",
        when.GetYear(), static_cast<int>(when.GetMonth()) + 1, when.GetDay(), when.GetHour(),
        when.GetMinute(), when.GetSecond(), when.GetMillisecond(), BareName(file), line,
        function != nullptr ? wxString::FromUTF8(function) : wxString(), message);
}

LogFile::LogFile(const wxString& path) : path_(path) {}

wxString LogFile::PathIn(const wxString& folder) {
    return folder + wxString::Format("logs\\log-%lu.txt", GetCurrentProcessId());
}

void LogFile::DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo& info) {
    const wxDateTime when = info.timestampMS != 0
                                ? wxDateTime(static_cast<wxLongLong>(info.timestampMS))
                                : wxDateTime::UNow();
    const std::string text =
        winFormatLogLine(when, info.filename, info.line, info.func, message).utf8_string();
    wxFileName::Mkdir(wxFileName(path_).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Opened for each record in append mode, so that several threads' lines
    // never interleave inside one line and a removed file is made again.
    const HANDLE file =
        CreateFileW(path_.wc_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace win
