#include "win/app/win-message_box.h"

#include "ui/message_text.h"

namespace win {

std::unique_ptr<wxGenericMessageDialog> NewMessageBox(const wxString& text, const wxString& caption,
                                                      long style) {
    auto dialog = std::make_unique<wxGenericMessageDialog>(
        nullptr, ui::SingleLineBreaks(text), caption, style | wxCENTRE | wxSTAY_ON_TOP);
    if ((style & wxYES_NO) != 0) {
        dialog->SetYesNoLabels(wxString::FromUTF8("&Sì"), "&No");
        if ((style & wxCANCEL) == 0) {
            dialog->SetEscapeId(wxID_NO);
        }
    }
    return dialog;
}

int ShowMessageBox(const wxString& text, long style) {
    return NewMessageBox(text, "Quorix", style)->ShowModal();
}

}  // namespace win
