#include "ui/app/message_dialog.h"

#include "ui/app/app-private.h"
#include "ui/message_text.h"

namespace ui {

std::unique_ptr<wxGenericMessageDialog> NewMessageDialog(wxWindow* parent, const wxString& text,
                                                         const wxString& caption, long style) {
    auto dialog = std::make_unique<wxGenericMessageDialog>(parent, SingleLineBreaks(text), caption,
                                                           style | wxCENTRE | wxSTAY_ON_TOP);
    if ((style & wxYES_NO) != 0) {
        dialog->SetYesNoLabels(StockYesLabel(), StockNoLabel());
    }
    // Escape and the window's close button would otherwise press the
    // affirmative button of a Yes/No box: they must mean No.
    if ((style & wxYES_NO) != 0 && (style & wxCANCEL) == 0) {
        dialog->SetEscapeId(wxID_NO);
    }
    return dialog;
}

int ShowMessageBox(const wxString& text, long style) {
    return NewMessageDialog(nullptr, text, "Quorix", style)->ShowModal();
}

}  // namespace ui
