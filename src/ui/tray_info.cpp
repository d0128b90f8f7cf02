#include "ui/tray_info.h"

#include <wx/log.h>

void wtcShowTrayInfo(const wxString& title, const wxString& text, int) {
    wxLogInfo("%s: %s", title, text);
}
