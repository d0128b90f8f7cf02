// The invisible top-level window that parents the program's dialogs. It
// answers the exit and About commands like the tray menu.
#pragma once

#include <wx/frame.h>

#include "ui/shell/tray_actions.h"

namespace ui {

class MainFrame : public wxFrame {
  public:
    // Untitled "Quorix", size 0 by 0, on top and without a task-bar button,
    // centred on the screen; shown by the caller.
    explicit MainFrame(TrayActions actions);

  private:
    TrayActions actions_;
};

}  // namespace ui
