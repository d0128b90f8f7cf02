// The window "Siti autorizzati": every paired server with each page origin it
// was granted, the capabilities of that origin (each with the time it was
// granted, its last use and a button that takes it back), and what the
// origin did lately, from the journal. Taking a capability back changes the
// pairing store at once and saves it.
#pragma once

#include <wx/frame.h>

#include "wtc/journal.h"
#include "wtc/pairing_store.h"

class wxScrolledWindow;

namespace ui {

class AuthorizedSitesFrame : public wxFrame {
  public:
    // How many journal records each origin shows.
    static constexpr size_t kRecentRecords = 20;

    // store (and journal, when not null) must outlive the window.
    AuthorizedSitesFrame(wxWindow* parent, wtc::PairingStore& store, const wtc::Journal* journal);

    // The name of the button that takes capability back from the origin of
    // pairing id (tests find the button by it).
    static wxString RevokeButtonName(const wxString& id, const wxString& origin,
                                     wtc::Capability capability);
    // Builds the list again from the store and the journal.
    void Rebuild();

  private:
    void AddOrigin(const wtc::Pairing& pairing, size_t index);
    void OnRevoke(const wxString& id, const wxString& origin, wtc::Capability capability);

    wtc::PairingStore& store_;
    const wtc::Journal* journal_;
    wxScrolledWindow* list_;
};

}  // namespace ui
