#include "http/mime_types.h"

#include <wx/filename.h>
#include <wx/mimetype.h>

#include <memory>

namespace http {

MimeTypes& MimeTypes::Shared() {
    static MimeTypes types;
    return types;
}

wxString MimeTypes::TypeOf(const wxString& path, const wxString& fallback) {
    const wxString extension = wxFileName(path).GetExt();
    if (extension.empty()) {
        return fallback;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    wxString mime;
    if (!type || !type->GetMimeType(&mime) || mime.empty()) {
        return fallback;
    }
    return mime;
}

MimeTypes::Command MimeTypes::PrintCommand(const wxString& path, const wxString& file,
                                           wxString* command) {
    const wxString extension = wxFileName(path).GetExt();
    if (extension.empty()) {
        return Command::kUnknownType;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    if (!type) {
        return Command::kUnknownType;
    }
    if (!type->GetPrintCommand(command, wxFileType::MessageParameters(file)) || command->empty()) {
        return Command::kNoCommand;
    }
    return Command::kFound;
}

}  // namespace http
