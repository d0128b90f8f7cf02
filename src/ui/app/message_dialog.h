// The programs' message boxes: the toolkit's own dialog (not the desktop's
// native one), so that exit can close it while it is open.
#pragma once

#include <wx/msgdlg.h>
// After msgdlg.h, which declares what the generic dialog builds on.
#include <wx/generic/msgdlgg.h>

#include <memory>

namespace ui {

// A dialog with caption, text (line ends made single) and style, centred
// and on top, with the desktop's Yes and No labels. A Yes/No box without
// Cancel takes Escape and the window's close button as No.
std::unique_ptr<wxGenericMessageDialog> NewMessageDialog(wxWindow* parent, const wxString& text,
                                                         const wxString& caption, long style);

// Shows a box of the program itself (caption "Quorix") and waits for it.
int ShowMessageBox(const wxString& text, long style);

}  // namespace ui
