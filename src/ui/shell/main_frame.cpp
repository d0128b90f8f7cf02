#include "ui/shell/main_frame.h"

namespace ui {

MainFrame::MainFrame(TrayActions actions)
    : wxFrame(nullptr, wxID_ANY, "Quorix", wxDefaultPosition, wxSize(0, 0),
              wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR),
      actions_(std::move(actions)) {
    Centre(wxBOTH);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { actions_.exit(); }, kCmdExit);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { actions_.showAbout(); }, kCmdAbout);
}

}  // namespace ui
