// The print runtime's numeric paper and tray codes (those of the Windows
// printer-settings record) and the PPD keywords they stand for.
#pragma once

namespace print {

// The paper code of a PPD page-size keyword, compared whole and ignoring case;
// 0 for an unknown keyword or none.
int paperToCobolValue(const char* keyword);
// The tray code of a PPD input-slot keyword: a named tray's code, else "Tray%d"
// (letters as written) gives ten times the number; 0 otherwise.
int trayToCobolValue(const char* keyword);
// The PPD page-size keyword of a paper code, or null for a code without one.
const char* cobolValueToPaper(int code);

}  // namespace print
