#include "ui/app/progress_window.h"

#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace ui {

namespace {

// Some toolkits move an indeterminate bar one step per pulse only, so it is
// pulsed while the window is up.
class ProgressFrame : public wxFrame {
  public:
    explicit ProgressFrame(const wxString& text)
        : wxFrame(nullptr, wxID_ANY, "Quorix", wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR),
          timer_(this) {
        auto* panel = new wxPanel(this);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        text_ = new wxStaticText(panel, wxID_ANY, text);
        gauge_ = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxSize(300, -1));
        sizer->Add(text_, 0, wxALL, 12);
        sizer->Add(gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
        panel->SetSizer(sizer);
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(panel, 1, wxEXPAND);
        SetSizerAndFit(outer);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { gauge_->Pulse(); });
        gauge_->Pulse();
        timer_.Start(100);
    }
    void SetText(const wxString& text) {
        text_->SetLabel(text);
        Fit();
    }

  private:
    wxStaticText* text_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxTimer timer_;
};

}  // namespace

wxFrame* ShowProgressWindow(const wxString& text) {
    auto* window = new ProgressFrame(text);
    window->Centre();
    window->Show();
    return window;
}

void SetProgressText(wxFrame* window, const wxString& text) {
    static_cast<ProgressFrame*>(window)->SetText(text);
}

}  // namespace ui
