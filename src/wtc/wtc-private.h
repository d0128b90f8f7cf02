// Declarations shared by the agent core's own sources (and its fuzz targets);
// not part of the core's interface.
#pragma once

#include <wx/string.h>

// True for "127.0.0.1" and "localhost", with or without a numeric port.
bool _wtcIsLocalHost(const wxString& host);
// Whether the name is a JavaScript identifier path ("cb", "a.b.$c"): the
// discovery answer writes it as code, so nothing else may pass.
bool _wtcIsCallbackName(const wxString& name);
// The absolute path named by the rest of a local-file URI ("%XX" decoded, the
// bytes read as UTF-8); empty when it holds a NUL byte.
wxString _wtcDecodeLocalPath(const wxString& encoded);
// Hands the agent's exit request to the application.
void _wtcRequestExit();
