#include "ui/shell/desktop_language.h"

#include <wx/intl.h>
#include <wx/translation.h>

#include <clocale>

namespace ui {

void UseDesktopLocale() {
    // The toolkit leaves the C library's locale alone; the program's code
    // page 0 is the user's encoding, and the desktop's own dialogs translate
    // through the C library's messages category.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
}

bool LoadDesktopCatalog() {
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage(wxLANGUAGE_DEFAULT);
    return translations->AddStdCatalog();
}

bool UseDesktopLanguage() {
    UseDesktopLocale();
    return LoadDesktopCatalog();
}

}  // namespace ui
