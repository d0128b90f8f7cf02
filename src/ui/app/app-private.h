// Declarations shared by the files of the application library only.
#pragma once

#include <wx/string.h>

namespace ui {

// The Yes and No button labels as the desktop's own dialogs spell them,
// with the toolkit's "&" marking the access key.
wxString StockYesLabel();
wxString StockNoLabel();

}  // namespace ui
