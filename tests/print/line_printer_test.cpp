// The line printer's moves of the Windows program's jobs: line counter,
// channel stops, page breaks and the CR after characters, as the bytes of a
// raw job; and the device string that names a preferred printer.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "print/device_string.h"
#include "print/job.h"
#include "print/page_lines.h"
#include "support/temp_dir.h"

namespace print_tests {
namespace {

class LineJob {
  public:
    explicit LineJob(bool raw = true) {
        job = std::make_unique<print::Job>(raw, dir_.Write("spool", ""), "nessuna", nullptr);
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

TEST(LinePrinter, OneLineMovesByItsLineFeedFromTheTopOfThePage) {
    struct Case {
        int lineFeed;
        const char* bytes;  // what "AB" with that line feed writes on a new page
        int counter;        // the line after it
    } cases[] = {
        {2, "AB\r\n\n", 3},
        {-2, "\r\n\nAB", 3},
        {1, "AB\r\n", 2},
        // 0: a CR after the text, none before it.
        {0, "AB\r", 1},
        {9999, nullptr, 10000},
        {10000, "AB\r\f", 1},
        {-10000, "\r\fAB", 1},
        {32767, "AB", 1},
        {-32767, "AB", 1},
        // Channel 1 to 12: no stops are set, so each stop is line 1, where a
        // new page already stands.
        {10001, "AB", 1},
        {-10012, "AB", 1},
        // Any other magnitude above 10000 is a page break before the text.
        {10013, "\r\fAB", 1},
        {12000, "\r\fAB", 1},
        {-32768, "\r\fAB", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineFeed);
        LineJob line;
        EXPECT_EQ(line.job->WriteLine(static_cast<short>(c.lineFeed), "AB", 2), 1);
        if (c.bytes != nullptr) {
            EXPECT_EQ(line.Bytes(), c.bytes);
        } else {
            EXPECT_EQ(line.Bytes(), "AB\r" + std::string(9999, '\n'));
        }
        EXPECT_EQ(line.job->Page().counter, c.counter);
    }
}

TEST(LinePrinter, ChannelStopsAreReachedDownwardsOrThroughAPageBreak) {
    struct Case {
        int counter;  // the line before
        int stop;     // channel 3's stop line
        const char* bytes;
    } cases[] = {
        {1, 4, "\r\n\n\nX"},      // three lines down to line 4
        {4, 4, "X"},              // already there
        {6, 4, "\r\f\r\n\n\nX"},  // above: a new page, then down to it
        {3, 0, "\r\fX"},          // an unset stop is line 1
        {3, -5, "\r\fX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counter << " -> " << c.stop);
        print::PageLines page;
        page.counter = c.counter;
        page.stops[2] = c.stop;
        LineJob line;
        line.job->Page() = page;
        EXPECT_EQ(line.job->WriteLine(-10003, "X", 1), 1);
        EXPECT_EQ(line.Bytes(), c.bytes);
        EXPECT_EQ(line.job->Page().counter, c.stop > 0 ? c.stop : 1);
    }
}

TEST(LinePrinter, AWholePageOfLinesKeepsCountAndCrOnlyFollowsCharacters) {
    LineJob line;
    print::Job& job = *line.job;
    EXPECT_EQ(job.WriteLine(32767, "A", 1), 1);  // stays on line 1
    EXPECT_EQ(job.WriteLine(1, "B", 1), 1);      // "AB", then to line 2
    EXPECT_EQ(job.Advance(-2), 1);               // the sign is ignored: line 4
    EXPECT_EQ(job.Page().counter, 4);
    // An empty text only moves; 0 after no characters writes nothing.
    EXPECT_EQ(job.WriteLine(0, "", 0), 1);
    EXPECT_EQ(job.Advance(0), 1);
    EXPECT_EQ(job.WriteLine(10002, "C", 1), 1);  // channel 2 (line 1): new page
    EXPECT_EQ(job.Advance(0), 1);                // a CR: the line has "C"
    EXPECT_EQ(job.Advance(10000), 1);
    EXPECT_EQ(job.Page().counter, 1);
    EXPECT_EQ(line.Bytes(), "AB\r\n\r\n\n\r\fC\r\r\f");
}

TEST(LinePrinter, PclJobTakesOnlyTheTextAloneAndAClosedJobNothing) {
    LineJob pcl(false);
    EXPECT_EQ(pcl.job->WriteLine(32767, "P", 1), 1);
    EXPECT_EQ(pcl.job->WriteLine(1, "Q", 1), 0);
    EXPECT_EQ(pcl.job->Advance(1), 0);
    EXPECT_EQ(pcl.Bytes(), "P");

    LineJob raw;
    raw.job->ClosePrinter(0);
    EXPECT_EQ(raw.job->WriteLine(1, "R", 1), 0);
    EXPECT_EQ(raw.job->Advance(1), 0);
}

TEST(DeviceString, NameAndOptions) {
    const print::DeviceString device = print::ParseDeviceString(
        "Ufficio 2;copy=3;ORIENTATION=Landscape;FONT=Courier New;PITCH=10;COLS=132;LINES=72;"
        "CHARSET=WFCHARSET-WIN-HEWBREW;PAPER=9;PAPERTRAY=15;COLLATE=yes;DUPLEX=3;COLOR=255;"
        "SPOOLER-RESET=TRUE;SCONOSCIUTA=1");
    EXPECT_EQ(device.printer, "Ufficio 2");
    EXPECT_FALSE(device.direct);
    EXPECT_EQ(device.copies, 3);
    EXPECT_EQ(device.orientation, 2);
    EXPECT_EQ(device.font, "Courier New");
    EXPECT_EQ(device.pitch, 10);
    EXPECT_EQ(device.columns, 132);
    EXPECT_EQ(device.lines, 72);
    EXPECT_EQ(device.charset, 177);
    EXPECT_EQ(device.paper, 9);
    EXPECT_EQ(device.paperTray, 15);
    EXPECT_TRUE(device.collate);
    EXPECT_EQ(device.duplex, 3);
    EXPECT_EQ(device.color, 255u);
    EXPECT_TRUE(device.resetAfterJob);
}

TEST(DeviceString, DirectEndsTheListAndNoFontClearsTheFontOptions) {
    const print::DeviceString device =
        print::ParseDeviceString("%%ZAR-CURRENT%%;PITCH=12;COLOR=5;DIRECT=on;COPY=4");
    EXPECT_EQ(device.printer, print::kCurrentPrinter);
    EXPECT_TRUE(device.direct);
    EXPECT_EQ(device.copies, 0);  // after DIRECT=ON
    EXPECT_EQ(device.pitch, 0);   // no FONT=
    EXPECT_EQ(device.color, 0u);
    EXPECT_EQ(device.charset, 1);
    EXPECT_EQ(print::ParseDeviceString("solo").printer, "solo");
    EXPECT_EQ(print::ParseDeviceString("").printer, "");

    struct Case {
        const char* value;
        int duplex;
        bool yes;  // as a COLLATE or SPOOLER-RESET value
    } cases[] = {{"2", 2, false}, {"YES", 2, true}, {"true", 2, true},
                 {"3", 3, false}, {"1", 1, true},   {"no", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string v = c.value;
        const print::DeviceString d =
            print::ParseDeviceString("p;DUPLEX=" + v + ";COLLATE=" + v + ";SPOOLER-RESET=" + v);
        EXPECT_EQ(d.duplex, c.duplex);
        EXPECT_EQ(d.collate, c.yes);
        EXPECT_EQ(d.resetAfterJob, c.yes);
    }
}

TEST(DeviceString, CharacterSetsByNameLongFormAndNumber) {
    struct Case {
        const char* name;
        int value;
    } cases[] = {
        {"DEFAULT", 1},
        {"win-oem", 255},
        {"WFCHARSET-WIN-OEM", 255},
        {"3", 2},
        {"WIN-RUSSIAN", 204},
        {"18", 186},
        {"WIN-HEBREW", 177},
        {"WFCHARSET-WIN-HEBREW", 0},
        {"WFCHARSET-WIN-HEWBREW", 177},
        {"19", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print::CharsetValue(c.name), c.value) << c.name;
    }
}

}  // namespace
}  // namespace print_tests
