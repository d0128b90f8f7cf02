// A job's spool file: line movements, the PCL frame, data columns, and the
// spool file's removal when a job is dropped without being submitted.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "print/job.h"
#include "print/pcl.h"
#include "print/printer.h"
#include "support/temp_dir.h"

namespace print_tests {
namespace {

class SpoolJob {
  public:
    explicit SpoolJob(bool raw) {
        const std::string path = dir_.Write("spool", "");
        job = std::make_unique<print::Job>(raw, path, "nessuna", nullptr);
    }
    std::string Bytes() const {
        std::ifstream in(job->GetPath(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::unique_ptr<print::Job> job;

  private:
    testing_support::TempDir dir_;
};

TEST(JobLines, RawLineMovements) {
    struct Case {
        short lineFeed;
        int result;
        const char* bytes;
    } cases[] = {
        {1, 1, "ABC\r\n"},  {2, 1, "ABC\r\n\n"}, {-2, 1, "\r\n\nABC"},  {0, 1, "\rABC\r"},
        {9999, 1, nullptr}, {-9999, 1, nullptr}, {10000, 1, "ABC\r\f"}, {-10000, 1, "\r\fABC"},
        {32767, 1, "ABC"},  {10001, 0, ""},      {12000, 0, ""},        {-12000, 0, ""},
        {-32768, 0, ""},
    };
    for (const Case& c : cases) {
        SpoolJob spool(true);
        EXPECT_EQ(spool.job->DoPrint(c.lineFeed, "ABC", 3), c.result) << c.lineFeed;
        if (c.bytes != nullptr) {
            EXPECT_EQ(spool.Bytes(), c.bytes) << c.lineFeed;
        } else {
            EXPECT_EQ(spool.Bytes().size(), 3u + 1 + 9999) << c.lineFeed;
        }
    }
}

TEST(JobLines, PclJobTakesOnlyTheTextAlone) {
    for (short lineFeed : std::initializer_list<short>{1, 0, -1, 10000, -10000}) {
        SpoolJob spool(false);
        EXPECT_EQ(spool.job->DoPrint(lineFeed, "ABC", 3), 0) << lineFeed;
    }
    SpoolJob spool(false);
    EXPECT_EQ(spool.job->DoPrint(32767, "ABC", 3), 1);
    EXPECT_EQ(spool.job->MoveToLine(1), 0);
    EXPECT_EQ(spool.job->NextPage(), 0);
    EXPECT_EQ(spool.Bytes(), "ABC");
}

TEST(JobLines, EmptyOrMissingDataIsRefused) {
    SpoolJob spool(true);
    unsigned written = 0;
    EXPECT_EQ(spool.job->WriteOnPrinter(nullptr, 3, &written), 0);
    EXPECT_EQ(spool.job->WriteOnPrinter("x", 0, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(spool.job->WriteOnPrinter("x", 1, &written), 1);
    EXPECT_EQ(written, 1u);
}

TEST(Pcl, HeaderAndTrailer) {
    EXPECT_EQ(print::initPCL("Documento"),
              "\x1b%-12345X@PJL JOB NAME = \"Documento\" \r\n@PJL ENTER LANGUAGE = PCL \r\n"
              "\x1b&k0G\x1b"
              "E");
    EXPECT_EQ(print::endPCL(1), "\r\f\x1b%-12345X@PJL EOF \r\n\x1b%-12345X");
    EXPECT_EQ(print::endPCL(0), "\x1b%-12345X@PJL EOF \r\n\x1b%-12345X");
    EXPECT_EQ(print::printToPos(12, 65535, "t"), "\x1b*p12x65535Yt\r");
    EXPECT_EQ(print::moveToLineAndPrint(2, "t"), "\r\n\nt\r");
    EXPECT_EQ(print::printAndMoveToLine(2, "t"), "t\r\n\n");
    EXPECT_EQ(print::nextPageAndPrint("t"), "\r\ft\r");
    EXPECT_EQ(print::printAndNextPage("t"), "t\r\f");
}

TEST(DataColumns, PositionsStayAscendingWithoutDuplicates) {
    SpoolJob spool(false);
    for (int position : {30, 10, 20, 10}) {
        spool.job->InsertDataColumn(position);
    }
    EXPECT_EQ(spool.job->DataColumns(), (std::vector<int>{10, 20, 30}));
    spool.job->FreeData();
    EXPECT_TRUE(spool.job->DataColumns().empty());
}

TEST(DataColumns, CuttingALine) {
    SpoolJob spool(false);
    const std::string line = "0123456789ABCDEFGHIJ";  // 20 characters
    const int len = static_cast<int>(line.size());
    EXPECT_EQ(spool.job->ColumnData(line.c_str(), len, 0), line) << "no positions: whole line";
    EXPECT_FALSE(spool.job->ColumnData(line.c_str(), len, 1).has_value());
    for (int position : {5, 11, 30}) {
        spool.job->InsertDataColumn(position);
    }
    struct Case {
        int index;
        std::optional<std::string> text;
    } cases[] = {
        {0, "0123"},        // before position 5
        {1, "456789"},      // positions 5 to 10
        {2, "ABCDEFGHIJ"},  // from 11 up to 30, clipped to the line
        {3, ""},            // from 30: past the line's end
        {4, std::nullopt},  // beyond the last position
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spool.job->ColumnData(line.c_str(), len, c.index), c.text) << c.index;
    }
}

TEST(SpoolFile, ADroppedJobRemovesIt) {
    testing_support::TempDir dir;
    const std::string path = dir.Write("spool", "");
    {
        print::Job job(true, path, "nessuna", nullptr);
        unsigned written = 0;
        job.WriteOnPrinter("x", 1, &written);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PrinterSlots, FixedResultsWithoutDestination) {
    // No print system is named for this test: calls that need a destination
    // behave as with none.
    cupsSetServer("/nonexistent/quorix.sock");  // this thread only
    std::atomic<int> lastError{0};
    {
        print::Printer printer(lastError);
        EXPECT_EQ(printer.GetJob_(0), nullptr);
        EXPECT_EQ(printer.OpenPrinter_(true, true), nullptr);
        EXPECT_EQ(printer.SetFont(0, "Courier", 10, 0, 0), 1);
        EXPECT_EQ(printer.CreatePen(0, 0, 1, 0), 1);
        int units = 0, top = 0, left = 0, right = 0, bottom = 0;
        EXPECT_EQ(printer.GetMargins(0, &units, &top, &left, &right, &bottom), 0);
        EXPECT_EQ(printer.SetJob_(print::kUnbindJob), print::kUnbindJob);
        EXPECT_EQ(printer.SetJob_(7), 0u);
        EXPECT_EQ(printer.SetProperty("nessuna", 0, 1, 0, 0, 0, 0, 0, 0, 0, ""), 0);
    }
    cupsSetServer(nullptr);
}

}  // namespace
}  // namespace print_tests
