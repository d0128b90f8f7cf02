// The desktop program's application object. Start-up wiring (settings,
// listening, tray) grows here; for now it proves that the headless core links
// into the GUI program and that the event loop starts and ends cleanly.
#include <wx/app.h>
#include <wx/cmdline.h>

#include "http/status.h"

namespace ui {

class Application : public wxApp {
  public:
    bool OnInit() override {
        // "--exit" starts and ends at once: a smoke check of the whole binary.
        for (int i = 1; i < argc; ++i) {
            if (argv[i] == "--exit") {
                return false;
            }
        }
        wxLogDebug("%s", http::Status(http::Status::OK).GetDescription());
        return true;
    }
};

}  // namespace ui

wxIMPLEMENT_APP(ui::Application);
