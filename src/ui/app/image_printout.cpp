#include "ui/app/image_printout.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>

namespace ui {

void ImagePrintout::GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) {
    *minPage = 1;
    *maxPage = 1;
    *fromPage = 1;
    *toPage = 1;
}

bool ImagePrintout::OnPrintPage(int) {
    wxImage image;
    if (!image.LoadFile(path_, wxBITMAP_TYPE_PNG) || !image.IsOk()) {
        return false;
    }
    const wxRect page = GetLogicalPageRect();
    const double factor = std::min(static_cast<double>(page.width) / image.GetWidth(),
                                   static_cast<double>(page.height) / image.GetHeight());
    wxBitmap bitmap(image);
    wxMemoryDC source(bitmap);
    GetDC()->StretchBlit(0, 0, static_cast<wxCoord>(image.GetWidth() * factor),
                         static_cast<wxCoord>(image.GetHeight() * factor), &source, 0, 0,
                         image.GetWidth(), image.GetHeight());
    return true;
}

}  // namespace ui
