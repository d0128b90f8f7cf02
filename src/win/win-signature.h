// Whether a program file carries a valid Authenticode signature that the
// system trusts: the check a downloaded program passes before it is started.
#pragma once

#include <wx/string.h>

namespace win {

// True when WinVerifyTrust accepts the file's embedded signature (no user
// interface, no revocation look-up); false for an unsigned, tampered or
// untrusted file and for a file that cannot be read.
bool winSignatureTrusted(const wxString& path);

}  // namespace win
