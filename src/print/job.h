// One print job being built: a spool file that collects the job's bytes (plain
// text with CR, LF and FF controls for a raw job; the same text inside a
// PJL/PCL header and trailer otherwise) and is handed to the print system
// when the job is closed. A job dropped without being closed removes its
// spool file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "print/page_lines.h"

namespace print {

class Printer;

// One page column. This build records columns but writes no output with them.
struct Column {
    int start = 0;  // the key that orders the list
    int indent = 0;
    int separation = 0;
    unsigned char alignment = 0;
    bool transparent = false;
    int extra = 0;
    bool operator==(const Column&) const = default;
};

// The page columns of a job, ordered by start.
class Columns {
  public:
    void Add(const Column& column) { items_.push_back(column); }
    void Insert(size_t index, const Column& column);
    void RemoveAt(size_t index, size_t count = 1);
    // The position of an equal column, searching from the front or the end;
    // -1 when there is none.
    int Index(const Column& column, bool fromEnd = false) const;
    void Clear() { items_.clear(); }
    size_t Count() const { return items_.size(); }
    const Column& operator[](size_t index) const { return items_[index]; }

  private:
    std::vector<Column> items_;
};

class Job {
  public:
    // Takes over the spool file at path (created by the caller); destination
    // is the print system's name it is submitted to.
    Job(bool raw, std::string path, std::string destination, Printer* owner);
    // Removes the spool file unless the job was submitted.
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    unsigned GetId() const { return id_; }
    bool IsRaw() const { return raw_; }
    const std::string& GetPath() const { return path_; }
    const std::string& GetDestination() const { return destination_; }
    int GetError() const { return error_; }
    // Whether the job was handed to the print system (or failed to be).
    bool IsClosed() const { return closed_; }

    // Appends len bytes to the spool file. 1 (and *written 1) on success; 0
    // for no data, no length, a closed job or a failed write.
    int WriteOnPrinter(const char* data, unsigned len, unsigned* written);
    // Raw job: CR and n LF; a PCL job writes nothing and gives 0.
    int MoveToLine(short n);
    // Raw job: CR FF; a PCL job gives 0.
    int NextPage();
    // Writes one line with its line movement: -9999..9999 feed after (positive)
    // or before (negative) the text, 0 a CR on both sides; 10000 a page break
    // after, -10000 before; 32767 the text alone; anything else fails. 1 when
    // every step succeeded.
    int DoPrint(short lineFeed, const char* data, unsigned len);

    // The line printer's way of writing a line, with its page position:
    // PlanLine's moves around the text (an empty text only moves). A PCL
    // job takes only the text alone. 1 when every step succeeded.
    int WriteLine(short lineFeed, const char* data, unsigned len);
    // Raw job: advances n lines (the sign ignored; 10000 or more ends the
    // page), keeping the page position. A PCL job writes nothing and gives 0.
    int Advance(int n);
    PageLines& Page() { return page_; }

    // Data column index (0-based) of a line: from position[index-1]-1 (0 for
    // the first) to before position[index]-1 (the end for the last), clipped
    // to the line. The whole line without positions; nothing when index
    // exceeds the number of positions.
    std::optional<std::string> ColumnData(const char* text, int len, int index) const;
    // Inserts a 1-based start position, keeping the list ascending without
    // duplicates.
    void InsertDataColumn(int position);
    void FreeData() { dataColumns_.clear(); }
    const std::vector<int>& DataColumns() const { return dataColumns_; }

    // Records a page column (only alignment and transparency on this build);
    // a column with the start of an existing one replaces it.
    void AddPageColumn(unsigned char alignment, bool transparent);
    void ClearPageColumns() { columns_.Clear(); }
    const Columns& PageColumns() const { return columns_; }

    // The print system's state of this job; false when it is not found (this
    // build never learns a job's number before it is submitted).
    bool GetCurrentJobStatus(int* jobStatus, unsigned* jobPosition, unsigned* totalPage,
                             unsigned* printedPage) const;

    // Finishes (PCL trailer for a PCL job) and submits the spool file to the
    // job's destination with the owner's options; the spool file is removed
    // either way. Returns the print system's job number, 0 when it refused
    // the job (its error text goes to the log and to *error when given). A job
    // is submitted once: later calls give 0.
    int ClosePrinter(int type, std::string* error = nullptr);

    // Fixed results of the layout and drawing calls on this build.
    int GetFontHeight() const { return 0; }
    int GetMeanTextSize() const { return 0; }
    int GetTextSize() const { return 0; }
    int GetPrintableHeight() const { return -1; }
    int GetPrintableWidth() const { return -1; }
    int GetCurrentPosition() const { return 0; }
    int MoveToPos() const { return 0; }
    int ConvertFromPx() const { return 1; }
    int ConvertToPx() const { return 1; }
    int GoToLine() const { return 0; }
    int ToNewPage() const { return 0; }
    int CheckNewPage() const { return 0; }
    int GetLineHeight() const { return lineHeight_; }
    int UpdateLineHeight() const { return lineHeight_; }
    int ToTopLeft() const { return 0; }
    int AbortPrint() const { return 0; }
    int SetStdFont() const { return 0; }
    int BuildFont() const { return 0; }
    int ApplyFont() const { return 0; }
    int SetFont() const { return 0; }
    int SetTextColor() const { return 0; }
    int GraphDraw() const { return 0; }
    int SetMargins() const { return 1; }
    int AdvancePrint(short) const { return 0; }
    int FreePageColumn() const { return 1; }
    int SetBrush() const { return 0; }
    int SetPen() const { return 0; }
    int GetFontWidth() const { return 0; }
    // Draws the bitmap file at path in the given place of the page; a
    // spool-file job has no page to draw on: 0.
    int PrintBitmap(const std::string&, unsigned, unsigned, unsigned, unsigned,
                    unsigned short) const {
        return 0;
    }
    int OpenDocument(const std::string& docName, const std::string& outputFileName) const;
    int PrintColumn(const char* text, int column, int len) const;

    // Margins (never stored on this build) and the line height.
    int top = 0, left = 0, right = 0, bottom = 0;
    int linesPerPage = 0;

  private:
    // Appends bytes to the spool file; false on failure.
    bool Append(const char* data, size_t len);
    void CloseFile();
    void RemoveSpoolFile();

    unsigned id_ = 0;
    bool raw_;
    std::string path_;
    std::string destination_;
    Printer* owner_;
    int fd_ = -1;  // the spool file, open for appending while the job is built
    int error_ = 0;
    int lineHeight_ = 0;
    bool closed_ = false;
    std::vector<int> dataColumns_;
    Columns columns_;
    PageLines page_;
};

}  // namespace print
