// The Windows program's log: one line per record,
// "[«i8 yyyy/mm/dd-hh:mm:ss:mmmm»] «4 file» («1 line»|«6 function»): message\r\n"
// (the «…» marks are styles that the diagnostic log window reads), appended
// to "log-<process id>.txt" in a "logs" folder.
#pragma once

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/string.h>

namespace win {

// One record as its log line, ending in "\r\n". file is the source path as
// the compiler gave it: only its name without folder and extension shows.
wxString winFormatLogLine(const wxDateTime& when, const char* file, int line, const char* function,
                          const wxString& message);

// A log target that appends every record to the file (folder created when
// missing). Records that cannot be written are dropped: logging never
// stops the agent.
class LogFile : public wxLog {
  public:
    // path: the whole file name, for example "<program folder>logs\log-42.txt".
    explicit LogFile(const wxString& path);

    // "<folder>logs\log-<process id>.txt" for a folder that ends in a separator.
    static wxString PathIn(const wxString& folder);

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& message,
                     const wxLogRecordInfo& info) override;

  private:
    wxString path_;
};

}  // namespace win
