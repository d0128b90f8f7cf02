// Documents and addresses handed to the desktop's shell with the page's verb,
// whatever it is, and the flags as the window-show code.
#include "protocol/protocol-shell.h"
#include "win/win-os.h"

util::JsonValue wtcShellExecute(const wxString& verb, const wxString& path, unsigned int flags) {
    util::JsonValue answer = util::JsonValue::Object();
    unsigned long error = 0;
    const bool done = win::winShellExecute(verb, path, static_cast<int>(flags), &error);
    answer.Set("response", done);
    if (!done) {
        answer.Set("error", win::winErrorText(error));
    }
    return answer;
}
