// The desktop's MIME-types database. The toolkit keeps it as one object for
// the whole process and does not make it safe for concurrent use, so every
// lookup, whichever part of the program makes it, goes through one lock.
#pragma once

#include <wx/string.h>

#include <mutex>

namespace http {

class MimeTypes {
  public:
    // What a command lookup found.
    enum class Command { kFound, kUnknownType, kNoCommand };

    // The one instance: the database it guards exists once per process.
    static MimeTypes& Shared();

    MimeTypes(const MimeTypes&) = delete;
    MimeTypes& operator=(const MimeTypes&) = delete;

    // The MIME type of path's extension; fallback when path has none or the
    // database does not know it.
    wxString TypeOf(const wxString& path, const wxString& fallback = "text/plain");
    // The print command of path's type, with file standing for the file to
    // print, into *command.
    Command PrintCommand(const wxString& path, const wxString& file, wxString* command);

  private:
    MimeTypes() = default;

    std::mutex mutex_;
};

}  // namespace http
