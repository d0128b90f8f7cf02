// The profile folders that a Firefox "profiles.ini" lists, on either system.
#pragma once

#include <string>
#include <vector>

namespace util {

// The folders named by the [ProfileN] sections of the file's text: a path
// with IsRelative=1 is joined to iniFolder with "/", an absolute one ("/..."
// or "X:\...") is taken as it is, and anything else is left out. The
// [InstallXXXX] sections only repeat a profile and are skipped.
std::vector<std::string> FirefoxProfilesFromIni(const std::string& iniText,
                                                const std::string& iniFolder);

}  // namespace util
