// The About box: the splash bitmap with three lines of version text. It
// closes on a click of either mouse button, or by itself after 10 seconds.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>

namespace ui {

// The three lines: the agent's version, the companion component's version,
// and the client program's version or "TARVO non installato!".
std::array<wxString, 3> AboutLines();

class DlgAbout : public wxDialog {
  public:
    // The modal result when the box closes.
    static constexpr int kClosed = 4;

    DlgAbout(const wxBitmap& splash, std::array<wxString, 3> lines, int lifetimeMs = 10000);

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);

  private:
    void Finish();

    wxBitmap splash_;
    std::array<wxString, 3> lines_;
    wxTimer timer_;
};

}  // namespace ui
