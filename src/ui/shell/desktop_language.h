// The language of the toolkit's own texts (stock buttons such as Yes, No,
// OK, Cancel, and the file dialogs) follows the user's desktop.
#pragma once

namespace ui {

// Takes messages and character type from the environment (LC_ALL,
// LC_MESSAGES, LANG); numbers keep the "C" format. Loads the toolkit's
// catalog of that language; false when there is none (texts stay English).
bool UseDesktopLanguage();

}  // namespace ui
