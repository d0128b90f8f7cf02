// The Windows program's message boxes: the toolkit's own dialog rather than
// the system's, so that exit (or the asker giving up) can close it while it
// is open; caption "Quorix", on top of every window.
#pragma once

#include <wx/msgdlg.h>
// After msgdlg.h, which declares what the generic dialog builds on.
#include <wx/generic/msgdlgg.h>

#include <memory>

namespace win {

// A Yes/No box without Cancel takes Escape and the close button as No.
std::unique_ptr<wxGenericMessageDialog> NewMessageBox(const wxString& text, const wxString& caption,
                                                      long style);

// Shows a box of the program itself ("Quorix") and waits for it.
int ShowMessageBox(const wxString& text, long style);

}  // namespace win
