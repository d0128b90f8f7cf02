// The labels of the system's own Yes/No boxes in Italian.
#include "ui/app/app-private.h"

namespace ui {

wxString StockYesLabel() {
    return wxString::FromUTF8("&Sì");
}

wxString StockNoLabel() {
    return "&No";
}

}  // namespace ui
