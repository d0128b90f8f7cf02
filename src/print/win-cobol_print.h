// The print engine of one session on Windows: documents printed through the
// graphics device interface on a printer's device context, or, for raw jobs,
// bytes handed to the spooler unchanged. It keeps the line printer's model:
// a cursor that moves by lines, page breaks, standard fixed-pitch fonts and
// margins in several units. Every started document keeps a copy of the
// engine state under the job number the spooler gave it; operating on a job
// selects that copy and saves it back, so several documents can be open at
// once. Used by one worker thread only.
//
// Each public operation carries its operation number; results are 1 or a
// positive value on success and a cobol::Result on failure.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "print/cobol_columns.h"
#include "print/cobol_layout.h"
#include "print/device_string.h"
#include "print/page_lines.h"
#include "print/spooler.h"

namespace print {

// The state of the engine, one copy per open document.
struct CobolState {
    unsigned job = 0;  // the spooler's job number; 0 for none
    bool raw = false;
    std::wstring printer;  // the printer the document goes to
    HDC dc = nullptr;
    HANDLE spooler = nullptr;  // a raw job's opened printer
    // The cursor, from the printable area's top left corner.
    int x = 0;
    int y = 0;
    cobol::DeviceMetrics device;
    cobol::MarginRequest marginRequest;
    cobol::Margins margins;
    int lineHeight = 0;
    int charWidth = 0;
    unsigned linesPerPage = 0;  // 0: the font's own line height
    int stdFont = 2;
    // The font options of the device string in force when the document
    // started (face, pitch, columns, lines, character set, colour).
    DeviceString options;
    HFONT font = nullptr;
    bool ownsFont = false;  // the printer's own font is a stock object
    COLORREF textColor = 0;
    bool printedOnPage = false;
    // A page break asked for and not made yet: it is made when the next text
    // comes, so that a document ending with a form feed has no blank page.
    bool pendingBreak = false;
    // The line printer's page position of this job (line counter, characters
    // on the line, channel stops).
    PageLines lines;
    // Graphics and bitmaps.
    HBRUSH brush = nullptr;  // null: the device context's own
    HPEN pen = nullptr;
    // Fonts, colour and columns.
    // The font of SET FONT, used while the standard font is 0.
    std::optional<cobol::FontRequest> setFont;
    int backgroundMode = TRANSPARENT;            // of text without page columns
    std::vector<unsigned> dataColumns;           // 1-based positions, ascending
    std::vector<cobol::PageColumn> pageColumns;  // ordered by start
    // Printer settings.
    // The printer that SET PRINTER chose and its device mode with the
    // request applied (empty: none), and the name of the next documents.
    std::wstring settingsPrinter;
    std::vector<unsigned char> settingsMode;
    std::wstring documentName;
    // A settings reset ended the page and the next one starts with the next
    // text; what the ended pages held, so that the document is not dropped
    // as empty.
    bool pageClosed = false;
    bool printedBeforeReset = false;
};

// The values of a SET PRINTER request (0: leave the printer's own).
struct PrinterRequest {
    short copies = 0;
    short orientation = 0;  // 1 portrait, 2 landscape
    short quality = 0;      // the Windows draft-to-high codes, -1 to -4
    short duplex = 0;       // 1 simplex, 2 and 3 the two bindings
    short collate = 0;      // 0 or 1
    short paperSize = 0;
    short source = 0;
    short color = 0;  // 0 monochrome, 1 colour
    std::wstring title;
};

class CobolPrint {
  public:
    CobolPrint() = default;
    // Aborts the documents still open (op 100).
    ~CobolPrint();
    CobolPrint(const CobolPrint&) = delete;
    CobolPrint& operator=(const CobolPrint&) = delete;

    // 3: standard font 1 (the printer's own) to 9.
    int SelectStdFont(int number);
    // 4: the rows and columns that fit between the margins.
    int PageLayout(int* rows, int* columns);
    // 9: lines per page; 0 restores the font's line height.
    int SetLinesPerPage(unsigned lines);
    // 12 and 37: the margins, hundredths of the request's unit.
    int SetMargins(const cobol::MarginRequest& request);
    cobol::MarginRequest GetMargins() const { return state_.marginRequest; }
    // 27: the last Windows error number of a failed printer call.
    int LastError() const { return lastError_; }
    // 34: the spooler's record of a job (0: the current one). When the
    // spooler no longer knows the current job it is deselected and the
    // status is 256 (kInvalid).
    int JobStatus(unsigned job, SpooledJob* status);
    // 35: sends command 1 pause, 2 resume, 3 cancel or 4 restart to a job
    // of printer (empty: the job's own, else the default one); the current
    // job cannot be changed (kJobOpen).
    int SetJobStatus(const std::wstring& printer, unsigned job, unsigned command);
    // 36: 0 gives the current job number (0 when none), kDeselect
    // deselects and drops the settings; any other number selects that job
    // (0 when it is not open).
    static constexpr unsigned kDeselect = 0xFFFFFFFFu;
    unsigned SelectJob(unsigned job);
    unsigned CurrentJob() const { return state_.job; }
    // 100: ends every job (documents aborted) and drops the settings.
    void ReleaseAll();

    // 101: starts a document on printer (empty: the preferred printer, else
    // the Windows default), raw or through GDI, named title; the spooler's
    // job number, which becomes the current job.
    int StartDocument(bool raw, const std::wstring& printer, const std::wstring& title);
    // 102: ends the document of a job; a job the spooler refused fails.
    int EndDocument(unsigned job);
    // 103: advances a job by n lines (sign ignored; 10000 or more breaks the
    // page).
    int Advance(unsigned job, int n);
    // 104: writes text on a job: a raw job sends bytes unchanged, a GDI job
    // draws text at the cursor.
    int WriteText(unsigned job, const std::string& bytes, const std::wstring& text);
    // The page position of an open job, else null.
    PageLines* Lines(unsigned job);
    bool IsRaw(unsigned job) const;

    // 105: the printer and options that the next documents use, from a
    // device string whose name is already resolved; 107 drops it.
    void SetPreferred(DeviceString device) { preferred_ = std::move(device); }
    void DropPreferred() { preferred_.reset(); }
    const std::optional<DeviceString>& Preferred() const { return preferred_; }

    // Fonts, colour and columns.
    // (win-cobol_fonts.cpp, win-cobol_columns.cpp)
    // 8: the job's font becomes face at points (height points x vertical
    // dpi / 72), weight 700 when bold else 400, italic or not; the line
    // height and character width follow it. Needs a document.
    int SetFont(const std::wstring& face, unsigned points, bool bold, bool italic);
    // 10: whether the device copies bitmaps (RC_BITMAP64 and RC_STRETCHDIB):
    // the current job's, else printer's (empty: the preferred printer, else
    // the Windows default).
    int Capabilities(const std::wstring& printer, bool* copiesBitmaps);
    // 31: the text colour (0x00BBGGRR); previous receives the one it
    // replaces. Needs a document.
    int SetTextColour(unsigned rgb, unsigned* previous);
    // 40: background of text without page columns, 1 transparent or 2
    // opaque.
    int SetBackgroundMode(int mode);
    // 18 and 19: data-column positions (1-based characters), kept for the
    // next document when none is open.
    int AddDataColumn(unsigned position);
    int ClearDataColumns();
    // 20: a page column; start, indent and separation are hundredths of
    // unit (cobol::GraphUnit); an empty face or size 0 uses the job's
    // font. Needs a document. The columns are lined up (41) after each
    // one. 21 drops them all.
    struct PageColumnRequest {
        unsigned start = 0;
        unsigned indent = 0;
        unsigned separation = 0;
        std::wstring face;
        unsigned points = 0;
        bool bold = false;
        bool italic = false;
        int unit = cobol::kGraphCells;
        int alignment = cobol::kAlignLeft;
        bool transparent = true;
    };
    int AddPageColumn(const PageColumnRequest& request);
    int ClearPageColumns();
    // 41: lines up the baselines of the page columns' fonts.
    int AlignPageColumns();
    // Printer settings (win-cobol_settings.cpp).
    // 29: chooses printer and writes the request into its device mode where
    // the printer allows it; the next documents use it and are named after
    // the title. With a job open on that printer its page is ended and the
    // device context reset, so that the settings apply from the next page.
    int ApplyPrinterSettings(const std::wstring& printer, const PrinterRequest& request);
    // 42: the chosen printer and device mode of a print dialog become the
    // settings of the next documents (mode: a DEVMODEW, or empty for the
    // printer's own).
    int ApplyChosenSettings(const std::wstring& printer, std::vector<unsigned char> mode);
    const std::wstring& SettingsPrinter() const { return state_.settingsPrinter; }

  private:
    // Printer settings: the device mode SET PRINTER made for printer, else
    // null; the name of a new document.
    const std::vector<unsigned char>* ChosenSettings(const std::wstring& printer) const;
    std::wstring DocumentName(const std::wstring& title) const;
    // Ends the page of the open GDI job and resets its device context to
    // mode; the next page starts at the top and left margins.
    int ResetOpenJob(const std::vector<unsigned char>& mode);
    // Starts the page that a settings reset left closed; true when open.
    bool ReopenPage();

    // Makes job the engine's state (saving the current one); false when it
    // is not open.
    bool Use(unsigned job);
    void Save();
    // Records the calling thread's error and returns result.
    int Fail(int result);

    // 106 and the parts of 101 (win-cobol_setup.cpp).
    // The device mode of printer with the preferred options applied; empty
    // when the printer cannot be opened.
    std::vector<unsigned char> PrinterSettings(const std::wstring& printer);
    void ReadDevice();
    void ApplyMargins();
    int StartRaw(const std::wstring& title);
    int StartGdi(const std::wstring& title, const std::vector<unsigned char>& settings);

    // Fonts and text (win-cobol_text.cpp).
    bool BuildFont();
    void ReleaseFont(CobolState& state) const;
    bool SelectFontAndColour();
    bool BreakPage(bool keepCursor);
    int SendRaw(const char* data, size_t length);

    CobolState state_;
    std::map<unsigned, CobolState> jobs_;
    std::optional<DeviceString> preferred_;
    int lastError_ = 0;

    // Graphics and bitmaps (win-cobol_graphics.cpp). Coordinates are
    // hundredths of a cobol::GraphUnit; shapes and bitmaps need a GDI
    // document (kNoDevice), and a point outside the printable area fails with
    // kOutside.
  public:
    // 23: the brush of the shapes that follow: style 0 solid, 1 hollow, 2 to
    // 7 hatches, 8 to 10 the stock greys, above 10 hollow.
    int SetBrush(unsigned style, COLORREF color);
    // 24: the pen: a style above 6 is solid, else that Windows pen style;
    // width in dots.
    int SetPen(unsigned style, unsigned width, COLORREF color);
    // 25: shape 1 rectangle, 2 rounded rectangle, 3 line, from the start to
    // the end point (an end coordinate of cobol::kToEdge: the edge).
    int DrawShape(unsigned shape, std::int64_t startX, std::int64_t startY, std::int64_t endX,
                  std::int64_t endY, int unit);
    // 26: moves the cursor to a point.
    int MoveToPosition(std::int64_t x, std::int64_t y, int unit);
    // 11: the image in the file at path (any format the Windows imaging
    // library reads: BMP, PNG, JPEG, GIF, TIFF) stretched over width by
    // height character cells of the current font, its top left corner
    // column cells across and row lines down from the margins' corner.
    int PrintBitmap(const std::wstring& path, unsigned column, unsigned row, unsigned width,
                    unsigned height);

  private:
    // Frees a job's brush and pen (unselected first).
    static void ReleaseGraphics(CobolState& state);
    // Makes the page break a form feed asked for, so that what is drawn
    // lands on the page the text after it would; false when it failed.
    bool BeforeDrawing();
};

}  // namespace print
