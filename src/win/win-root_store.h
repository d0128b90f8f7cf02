// Windows trusts the agent's certificate authority through the current
// user's "ROOT" certificate store (browsers that use the system's
// verification follow it).
#pragma once

#include <wx/string.h>

#include <string>

namespace win {

// Adds the PEM certificate to the store, replacing an equal one. False with
// the reason in *failure (Italian, with the system's error code).
bool AddToRootStore(const std::string& certificatePem, wxString* failure);

}  // namespace win
