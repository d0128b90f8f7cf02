#include "ui/shell/images.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "ui/shell/images_data.h"

namespace ui {

namespace {

wxBitmap Decode(const unsigned char* bytes, size_t size) {
    wxMemoryInputStream stream(bytes, size);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

}  // namespace

wxBitmap TrayIconBitmap() {
    return Decode(kTrayIconPng, sizeof kTrayIconPng);
}

wxBitmap SplashBitmap() {
    return Decode(kSplashPng, sizeof kSplashPng);
}

std::string TrayIconPng() {
    return std::string(reinterpret_cast<const char*>(kTrayIconPng), sizeof kTrayIconPng);
}

}  // namespace ui
