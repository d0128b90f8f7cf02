// A notice for the user that the print thread asks for when a background
// print ends.
#pragma once

#include <wx/string.h>

// Any thread. The Linux program shows no notification: the notice goes to
// the log at the information level ("titolo: testo"); flags (the kind of
// notice) are not used.
void wtcShowTrayInfo(const wxString& title, const wxString& text, int flags);
