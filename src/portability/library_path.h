// A file name as the C libraries that take "char*" paths (OpenSSL, libcurl)
// read it: nix-library_path.cpp gives the file system's own bytes,
// win-library_path.cpp UTF-8 (which OpenSSL turns into a wide name).
#pragma once

#include <wx/string.h>

#include <string>

namespace portability {

std::string LibraryPath(const wxString& path);

}  // namespace portability
