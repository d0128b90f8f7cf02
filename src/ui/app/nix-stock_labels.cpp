// The desktop toolkit's own translation of a stock button label ("_Yes" is
// "_Sì" in Italian), as its native dialogs show it; the toolkit catalog of
// this system spells some of them differently.
#include <glib.h>

#include "ui/app/app-private.h"

namespace ui {

namespace {

wxString StockLabel(const char* label) {
    wxString text = wxString::FromUTF8(g_dpgettext2("gtk30", "Stock label", label));
    text.Replace("&", "&&");
    text.Replace("_", "&");
    return text;
}

}  // namespace

wxString StockYesLabel() {
    return StockLabel("_Yes");
}

wxString StockNoLabel() {
    return StockLabel("_No");
}

}  // namespace ui
