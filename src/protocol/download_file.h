// Downloading a URL over a file the user keeps: the file changes only when
// the whole body has arrived and reached the disk.
#pragma once

#include <wx/string.h>

#include "http/client.h"

namespace protocol {

// Downloads url into a new file beside target (same folder, so the final
// rename stays on one file system), flushes it to disk and renames it over
// target. On any failure the new file is removed and target is left exactly
// as it was. A target that exists and is not a regular file (a folder, a
// symbolic link, a device) is not replaced.
bool DownloadReplacing(const wxString& url, const wxString& target,
                       const http::client::Options& options);

}  // namespace protocol
