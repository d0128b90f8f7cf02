// Downloading over a file the user keeps, on Windows: the body goes to a new
// temporary file, and only a complete one is copied over the target (a copy
// beside it, flushed, then renamed over it).
#include "protocol/download_file.h"

#include <string>

#include "protocol/fs-private.h"

namespace protocol {

bool DownloadReplacing(const wxString& url, const wxString& target,
                       const http::client::Options& options) {
    const std::string targetPath(target.utf8_str());
    if (!_fsReplaceable(targetPath)) {
        return false;
    }
    const std::string temporary = _fsMakeTempFile("wtc");
    if (temporary.empty()) {
        return false;
    }
    const bool done = http::client::Get(url.utf8_str(), nullptr, temporary.c_str(), options, 0) &&
                      _fsReplaceWithCopy(temporary, targetPath);
    _fsRemoveFile(temporary);
    return done;
}

}  // namespace protocol
