// The progress window of a long task that a worker runs (the download of the
// client program): its text and an indeterminate bar, shown without blocking
// anything and closed by the worker when the task is over.
#pragma once

#include <wx/frame.h>
#include <wx/string.h>

namespace ui {

// A new, shown window with the text; the caller destroys it (Destroy()).
wxFrame* ShowProgressWindow(const wxString& text);
// Replaces the text of a window made by ShowProgressWindow.
void SetProgressText(wxFrame* window, const wxString& text);

}  // namespace ui
