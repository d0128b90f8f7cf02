#include "ui/shell/message_dialog.h"

#include <glib.h>
#include <wx/msgdlg.h>

#include "ui/message_text.h"

namespace ui {

namespace {

// The desktop toolkit's own translation of a stock button label ("_Yes" is
// "_Sì" in Italian), as its native dialogs show it; the toolkit catalog of
// this system spells some of them differently.
wxString StockLabel(const char* label) {
    wxString text = wxString::FromUTF8(g_dpgettext2("gtk30", "Stock label", label));
    text.Replace("&", "&&");
    text.Replace("_", "&");
    return text;
}

}  // namespace

std::unique_ptr<wxGenericMessageDialog> NewMessageDialog(wxWindow* parent, const wxString& text,
                                                         const wxString& caption, long style) {
    auto dialog = std::make_unique<wxGenericMessageDialog>(parent, SingleLineBreaks(text), caption,
                                                           style | wxCENTRE | wxSTAY_ON_TOP);
    if ((style & wxYES_NO) != 0) {
        dialog->SetYesNoLabels(StockLabel("_Yes"), StockLabel("_No"));
    }
    // Escape and the window's close button would otherwise press the
    // affirmative button of a Yes/No box: they must mean No.
    if ((style & wxYES_NO) != 0 && (style & wxCANCEL) == 0) {
        dialog->SetEscapeId(wxID_NO);
    }
    return dialog;
}

}  // namespace ui
