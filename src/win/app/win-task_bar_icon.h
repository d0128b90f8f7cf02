// The Windows program's icon in the notification area, tooltip "Quorix". Its
// menu is built each time it opens, so the auto-start check mark shows the
// registry as it is now.
#pragma once

#include <wx/taskbar.h>

#include <functional>

#include "wtc/agent.h"

namespace win {

class WinTaskBarIcon : public wxTaskBarIcon {
  public:
    // agent must outlive the icon; exit ends the program in order.
    WinTaskBarIcon(wtc::Agent& agent, std::function<void()> exit);

    // False when the notification area took no icon.
    bool Shown() const { return shown_; }

  protected:
    wxMenu* CreatePopupMenu() override;

  private:
    void OnAutoStart(wxCommandEvent& event);
    void OnAllowUnsecure(wxCommandEvent& event);

    wtc::Agent& agent_;
    std::function<void()> exit_;
    bool shown_ = false;
};

}  // namespace win
