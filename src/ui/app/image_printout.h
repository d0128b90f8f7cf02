// The printout of an image file (a picture of the screen): one page, the
// image scaled to the page keeping its proportions.
#pragma once

#include <wx/print.h>

namespace ui {

class ImagePrintout : public wxPrintout {
  public:
    explicit ImagePrintout(const wxString& path) : wxPrintout("Workarea"), path_(path) {}

    // One page, whatever the dialog's page choice: the toolkit's default range
    // runs to page 32000, and "all pages" printed that many (blank after the
    // first).
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override;
    bool OnPrintPage(int page) override;

  private:
    wxString path_;
};

}  // namespace ui
