// The absolute path of an existing file or folder with every link resolved:
// nix-real_path.cpp (realpath) and win-real_path.cpp (the final path of an
// open handle, written with "/" so that callers compare one separator).
#pragma once

#include <wx/string.h>

namespace portability {

// False when path does not exist or cannot be resolved.
bool RealPath(const wxString& path, wxString& resolved);

}  // namespace portability
