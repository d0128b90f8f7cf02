// What the companion component's files share: the platform's values of the
// alias block (nix-/win-ferlo_platform.cpp) and the Windows program's update.
#pragma once

#include <wx/string.h>

#include <string>

class Worker;

// The machine's host name; empty when unknown.
std::string _ferloHostName();
// The system's major and minor version as "%d.%d".
std::string _ferloOsVersion();
// The block's "PLINDER_PLATFORM": "LINUX" or "WINDOWS".
const char* _ferloPlatform();
// A path as the block gives it: the Windows program puts double quotes
// around one that contains a space.
wxString _ferloPathValue(const wxString& path);
// The block's "ZNR_TARVOVER" for the installed version tarvoReadInfo gave.
wxString _ferloClientVersion(const wxString& installed);
// The characters of a login name that must not reach the INI file's name,
// where they would lead into another folder.
const char* _ferloNameSeparators();

// Downloads the agent's update from address into a new temporary ".exe" and
// starts it without waiting. Only an https address on the session's own
// server is fetched, and only a file whose signature the agent trusts is
// started (anything else is deleted). True when the update was started.
bool _ferloStartUpdate(Worker* worker, const wxString& address);
