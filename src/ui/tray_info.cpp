#include "ui/tray_info.h"

#include "logging/relay.h"

// Print threads call this: the line goes through the relay, never straight
// to the toolkit's log off the main thread.
void wtcShowTrayInfo(const wxString& title, const wxString& text, int) {
    QX_LOG_INFO("%s: %s", title, text);
}
