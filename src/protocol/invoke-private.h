// What the invoke family does differently on each platform: the machine's
// name, the user's folders, handing a mail to the desktop's mail program and
// the file of a screen picture (nix-invoke.cpp / win-invoke.cpp).
#pragma once

#include <wx/string.h>

#include <string>

class Worker;

namespace invoke {

struct SpecialFolders {
    wxString home, desktop, documents, temp, workdir;
};

// The host name as the bytes of the answer (the session's encoding where the
// platform's name is text).
std::string HostName(Worker* worker);
// The user's folders, each with its stand-in when it does not exist.
SpecialFolders Folders();
// Opens a "mailto:" address with the desktop's mail program; false when it
// could not be handed over.
bool OpenMailAddress(const std::string& address);
// Writes the picture to a new file that only the print call reads; its path
// (UTF-8), or "" when no file could be written (nothing is left behind).
std::string SaveScreenPicture(const std::string& bytes);
// The page sent a screen print without a picture.
void ReportMissingScreenPicture();

}  // namespace invoke
