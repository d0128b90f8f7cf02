// A device string: a printer name, optionally followed by options separated
// by ";" ("Laser;COPY=2;ORIENTATION=LANDSCAPE"), with which a page names the
// printer its next jobs prefer and how they are printed there.
#pragma once

#include <string>

namespace print {

// The name parts that stand for a printer chosen elsewhere.
inline constexpr const char* kCurrentPrinter = "%%ZAR-CURRENT%%";
inline constexpr const char* kWindowsDefaultPrinter = "%%WINDOWS-STANDARD%%";

struct DeviceString {
    std::string printer;  // as given (possibly one of the names above)
    bool direct = false;  // print past the spooler
    std::string font;     // face of the job font; empty: the printer's own
    int pitch = 0;        // font size in points
    int columns = 0;      // characters per line
    int lines = 0;        // lines per page
    int copies = 0;
    int orientation = 0;  // 1 portrait, 2 landscape, 0 the printer's
    int charset = 1;      // the Windows character set value
    int paper = 0;        // paper code (0: the printer's)
    int paperTray = 0;    // paper source code (0: the printer's)
    bool collate = false;
    int duplex = 1;      // 1 one-sided, 2 two-sided, 3 two-sided on the other edge
    unsigned color = 0;  // text colour; non-zero also asks for colour printing
    bool resetAfterJob = false;
};

// The device string's parts; options are compared without regard to case,
// unknown ones are ignored and "DIRECT=ON" ends the list. Without a "FONT="
// option, pitch, columns and lines are 0, the character set 1 and the
// colour 0.
DeviceString ParseDeviceString(const std::string& text);

// The Windows character set value of a "CHARSET=" name: the name, its
// "WFCHARSET-" form or its number; 0 for anything else.
int CharsetValue(const std::string& name);

}  // namespace print
