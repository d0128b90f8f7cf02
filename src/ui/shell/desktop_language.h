// The language of the toolkit's own texts (stock buttons such as Yes, No,
// OK, Cancel, and the file dialogs) follows the user's desktop.
#pragma once

namespace ui {

// Takes messages and character type from the environment (LC_ALL,
// LC_MESSAGES, LANG); numbers keep the "C" format. Changes the C library's
// locale: call it before other threads run.
void UseDesktopLocale();

// Loads the toolkit's catalog of the desktop's language; false when there is
// none (texts stay English). Looks through the installed locale folders, so
// start-up calls it once the servers answer.
bool LoadDesktopCatalog();

// Both of the above.
bool UseDesktopLanguage();

}  // namespace ui
