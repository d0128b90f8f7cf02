#include "ui/message_text.h"

namespace ui {

wxString SingleLineBreaks(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.length() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace ui
