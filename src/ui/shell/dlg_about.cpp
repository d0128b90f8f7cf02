#include "ui/shell/dlg_about.h"

#include <wx/dcclient.h>

#include "protocol/tarvo.h"
#include "util/protocol_words.h"

namespace ui {

std::array<wxString, 3> AboutLines() {
    wxString folder, version;
    const bool client = tarvoReadInfo(folder, version);
    return {wxString::Format("Versione %s", wtc::kVersion),
            wxString::Format("versione FERLO: %s", wtc::kVersion),
            client ? wxString::Format("versione TARVO: %s", version)
                   : wxString("TARVO non installato!")};
}

DlgAbout::DlgAbout(const wxBitmap& splash, std::array<wxString, 3> lines, int lifetimeMs)
    : wxDialog(nullptr, wxID_ANY, "Informazioni su Quorix", wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxSTAY_ON_TOP),
      splash_(splash),
      lines_(std::move(lines)),
      timer_(this) {
    SetClientSize(splash_.IsOk() ? splash_.GetSize() : wxSize(380, 200));
    Centre(wxBOTH);
    Bind(wxEVT_PAINT, &DlgAbout::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &DlgAbout::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &DlgAbout::OnRightDown, this);
    Bind(wxEVT_TIMER, &DlgAbout::OnTimer, this);
    timer_.StartOnce(lifetimeMs);
}

void DlgAbout::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (splash_.IsOk()) {
        dc.DrawBitmap(splash_, 0, 0, true);
    }
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    static const wxPoint kPlaces[] = {{20, 123}, {16, 143}, {16, 163}};
    for (size_t i = 0; i < lines_.size(); ++i) {
        // A light grey copy one pixel up and to the left gives the text an
        // engraved look.
        dc.SetTextForeground(wxColour(192, 192, 192));
        dc.DrawText(lines_[i], kPlaces[i].x - 1, kPlaces[i].y - 1);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(lines_[i], kPlaces[i]);
    }
}

void DlgAbout::OnLeftDown(wxMouseEvent&) {
    Finish();
}

void DlgAbout::OnRightDown(wxMouseEvent&) {
    Finish();
}

void DlgAbout::OnTimer(wxTimerEvent&) {
    Finish();
}

void DlgAbout::Finish() {
    timer_.Stop();
    if (IsModal()) {
        EndModal(kClosed);
    } else {
        Hide();
    }
}

}  // namespace ui
