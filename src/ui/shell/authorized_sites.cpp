#include "ui/shell/authorized_sites.h"

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <optional>

namespace ui {

namespace {

// The words the window shows for each capability.
wxString CapabilityLabel(wtc::Capability capability) {
    switch (capability) {
        case wtc::Capability::Printing:
            return "Stampa";
        case wtc::Capability::Files:
            return "File";
        case wtc::Capability::Programs:
            return "Programmi";
        case wtc::Capability::Clipboard:
            return "Appunti";
        case wtc::Capability::Network:
            return "Rete";
    }
    return "?";
}

wxString FormatTime(std::int64_t seconds) {
    if (seconds <= 0) {
        return "mai";
    }
    return wxDateTime(static_cast<time_t>(seconds)).Format("%d/%m/%Y %H:%M");
}

// The grants of one origin: those stored, or all capabilities for an origin
// stored before capabilities existed.
std::vector<wtc::CapabilityGrant> GrantsOf(const wtc::Pairing& pairing, size_t index,
                                           bool* implicit) {
    *implicit = index >= pairing.grants.size();
    if (!*implicit) {
        return pairing.grants[index];
    }
    std::vector<wtc::CapabilityGrant> all;
    for (wtc::Capability capability : wtc::kAllCapabilities) {
        all.push_back(wtc::CapabilityGrant{capability, 0, 0});
    }
    return all;
}

// The newest use of the capability the journal remembers, when the grant
// has none.
std::int64_t LastUse(const wtc::CapabilityGrant& grant,
                     const std::vector<wtc::JournalRecord>& recent) {
    std::int64_t last = grant.lastUsedAt;
    const std::string name = wtc::CapabilityName(grant.capability);
    for (const wtc::JournalRecord& record : recent) {
        if (record.capability == name) {
            last = std::max(last, record.time);
        }
    }
    return last;
}

}  // namespace

AuthorizedSitesFrame::AuthorizedSitesFrame(wxWindow* parent, wtc::PairingStore& store,
                                           const wtc::Journal* journal)
    : wxFrame(parent, wxID_ANY, "Siti autorizzati", wxDefaultPosition, wxSize(720, 520)),
      store_(store),
      journal_(journal) {
    list_ = new wxScrolledWindow(this, wxID_ANY);
    list_->SetScrollRate(0, 12);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    SetSizer(sizer);
    Rebuild();
}

wxString AuthorizedSitesFrame::RevokeButtonName(const wxString& id, const wxString& origin,
                                                wtc::Capability capability) {
    return "revoca|" + id + "|" + origin + "|" + wtc::CapabilityName(capability);
}

void AuthorizedSitesFrame::Rebuild() {
    list_->Freeze();
    list_->DestroyChildren();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    list_->SetSizer(sizer);
    const std::vector<wtc::Pairing> pairings = store_.Pairings();
    if (pairings.empty()) {
        sizer->Add(new wxStaticText(list_, wxID_ANY, "Nessun server abbinato."), 0, wxALL, 8);
    }
    for (const wtc::Pairing& pairing : pairings) {
        if (pairing.origins.empty()) {
            sizer->Add(new wxStaticText(list_, wxID_ANY,
                                        "Server " + pairing.id + ": nessuna origine associata"),
                       0, wxALL, 8);
        }
        for (size_t i = 0; i < pairing.origins.size(); ++i) {
            AddOrigin(pairing, i);
        }
    }
    list_->FitInside();
    list_->Layout();
    list_->Thaw();
}

void AuthorizedSitesFrame::AddOrigin(const wtc::Pairing& pairing, size_t index) {
    const wxString& origin = pairing.origins[index];
    auto* box = new wxStaticBoxSizer(wxVERTICAL, list_, "Server " + pairing.id + " - " + origin);
    wxWindow* parent = box->GetStaticBox();
    const std::vector<wtc::JournalRecord> recent =
        journal_ != nullptr ? journal_->Recent(origin.utf8_string(), kRecentRecords)
                            : std::vector<wtc::JournalRecord>();

    bool implicit = false;
    const std::vector<wtc::CapabilityGrant> grants = GrantsOf(pairing, index, &implicit);
    auto* table = new wxFlexGridSizer(4, wxSize(12, 4));
    table->AddGrowableCol(2);
    if (grants.empty()) {
        box->Add(new wxStaticText(parent, wxID_ANY, "Nessuna capacità concessa."), 0, wxALL, 4);
    }
    for (const wtc::CapabilityGrant& grant : grants) {
        table->Add(new wxStaticText(parent, wxID_ANY, CapabilityLabel(grant.capability)), 0,
                   wxALIGN_CENTER_VERTICAL);
        table->Add(new wxStaticText(parent, wxID_ANY,
                                    implicit ? wxString("concessa con l'abbinamento")
                                             : "concessa il " + FormatTime(grant.grantedAt)),
                   0, wxALIGN_CENTER_VERTICAL);
        table->Add(
            new wxStaticText(parent, wxID_ANY, "ultimo uso: " + FormatTime(LastUse(grant, recent))),
            0, wxALIGN_CENTER_VERTICAL);
        auto* revoke = new wxButton(parent, wxID_ANY, "Revoca", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator,
                                    RevokeButtonName(pairing.id, origin, grant.capability));
        const wxString id = pairing.id;
        const wtc::Capability capability = grant.capability;
        revoke->Bind(wxEVT_BUTTON, [this, id, origin, capability](wxCommandEvent&) {
            OnRevoke(id, origin, capability);
        });
        table->Add(revoke);
    }
    box->Add(table, 0, wxEXPAND | wxALL, 4);

    box->Add(new wxStaticText(parent, wxID_ANY, "Attività recenti:"), 0, wxLEFT | wxTOP, 4);
    wxArrayString lines;
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
        lines.Add(FormatTime(it->time) + "  " + wxString::FromUTF8(it->capability) + "  " +
                  wxString::FromUTF8(it->command) + "  " + wxString::FromUTF8(it->summary));
    }
    if (lines.empty()) {
        lines.Add("(nessuna)");
    }
    auto* journalList = new wxListBox(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 110), lines);
    journalList->SetName("giornale|" + pairing.id + "|" + origin);
    box->Add(journalList, 0, wxEXPAND | wxALL, 4);
    list_->GetSizer()->Add(box, 0, wxEXPAND | wxALL, 6);
}

void AuthorizedSitesFrame::OnRevoke(const wxString& id, const wxString& origin,
                                    wtc::Capability capability) {
    store_.Revoke(id, origin, capability);
    if (!store_.Save()) {
        wxMessageBox(
            "Impossibile salvare le impostazioni: la revoca vale fino alla chiusura di "
            "Quorix.",
            "Quorix", wxOK | wxICON_WARNING, this);
    }
    // The button that was pressed goes with the rebuilt list: not inside its
    // own handler.
    CallAfter([this] { Rebuild(); });
}

}  // namespace ui
