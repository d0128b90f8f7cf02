// Texts of message boxes as the dialogs show them.
#pragma once

#include <wx/string.h>

namespace ui {

// The text with every "\r\n" (and a lone "\r") as one "\n": the toolkit's
// labels would show both characters as line breaks, a blank line each time.
wxString SingleLineBreaks(const wxString& text);

}  // namespace ui
