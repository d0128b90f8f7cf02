// The print family (1) through real WebSocket frames against the private
// print scheduler: what a printer receives, the slots, the options of a job,
// the descriptions, PDF printing and the numbers without sub-command.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "print/cups_queue.h"
#include "print/pcl.h"
#include "protocol/family_session.h"
#include "support/log_capture.h"
#include "support/shell.h"
#include "support/wait.h"

namespace print_tests {
namespace {

using protocol_tests::Bytes;
using protocol_tests::LargeStr;
using protocol_tests::Str;
using protocol_tests::Text;
using protocol_tests::U16;
using protocol_tests::U32;

constexpr int kPrint = 1;

// SET PRINTER with the given copies and duplex (other values 0).
std::string SetPrinter(const std::string& name, int copies = 0, int duplex = 0, int orientation = 0,
                       int paperSize = 0) {
    return U16(18) + LargeStr(name) + U16(static_cast<unsigned>(copies)) +
           U16(static_cast<unsigned>(orientation)) + U16(0) + U16(static_cast<unsigned>(duplex)) +
           U16(0) + U16(static_cast<unsigned>(paperSize)) + U16(0) + U16(0) + LargeStr("titolo");
}

std::string Open(bool raw) {
    return U16(2) + Bytes({raw ? 1 : 0});
}

std::string Write(int fileId, int lineFeed, const std::string& text) {
    return U16(4) + U16(static_cast<unsigned>(fileId)) +
           U16(static_cast<unsigned>(lineFeed) & 0xFFFF) + Str(text);
}

std::string Close(int fileId, int type = 0) {
    return U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({type});
}

const std::string kTrue = Text("{\"response\": true}");
const std::string kFalse = Text("{\"response\": false}");

std::string FileId(int id) {
    return Text("{\"response\": {\"fileId\": " + std::to_string(id) + "}}");
}

class PrintFamilyTest : public protocol_tests::FamilySession {
  protected:
    std::string Ask(const std::string& rest) {
        return FamilySession::Ask(++request_, kPrint, rest);
    }
    int request_ = 0;
};

TEST_P(PrintFamilyTest, RawJobReachesThePrinterWithItsLineMovements) {
    struct Line {
        int lineFeed;
        const char* text;
        bool accepted;
        const char* bytes;  // what the line adds at the printer
    } lines[] = {
        {2, "due", true, "due\r\n\n"},
        {-2, "meno", true, "\r\n\nmeno"},
        {0, "zero", true, "\rzero\r"},
        {10000, "salto", true, "salto\r\f"},
        {-10000, "prima", true, "\r\fprima"},
        {32767, "solo", true, "solo"},
        {12000, "mai", false, ""},
    };
    for (const char* setup : {"", "\x1b(s0p10H"}) {
        SCOPED_TRACE(std::string("RUVENA_PRINTER_SETUP=") + setup);
        setenv("RUVENA_PRINTER_SETUP", setup, 1);
        CupsQueue queue;
        ASSERT_EQ(Ask(SetPrinter(queue.Name())), kTrue);
        ASSERT_EQ(Ask(Open(true)), FileId(1));
        std::string expected = setup;
        for (const Line& line : lines) {
            EXPECT_EQ(Ask(Write(1, line.lineFeed, line.text)), line.accepted ? kTrue : kFalse)
                << line.lineFeed;
            expected += line.bytes;
        }
        EXPECT_EQ(Ask(Close(1)), kTrue);
        EXPECT_EQ(queue.Received(), expected);
        EXPECT_EQ(SpoolFilesOf(queue.Name()), 0);
    }
    unsetenv("RUVENA_PRINTER_SETUP");
}

TEST_P(PrintFamilyTest, PclJobIsFramedByItsPjlHeaderAndTrailer) {
    CupsQueue queue;
    ASSERT_EQ(Ask(SetPrinter(queue.Name())), kTrue);
    ASSERT_EQ(Ask(Open(false)), FileId(1));
    EXPECT_EQ(Ask(Write(1, 32767, "riga")), kTrue);
    // Line movements are the raw format's: a PCL job refuses them (the text
    // before the refused feed is written all the same).
    EXPECT_EQ(Ask(Write(1, 1, "-testo")), kFalse);
    EXPECT_EQ(Ask(Write(1, -1, "mai")), kFalse);
    EXPECT_EQ(Ask(U16(5)),
              Text("{\"response\": {\"units\": 4, \"top\": 0, \"left\": 0, \"bottom\": 0, "
                   "\"right\": 0}}"));
    EXPECT_EQ(Ask(Close(1, 1)), kTrue);
    EXPECT_EQ(queue.Received(),
              "\x1b%-12345X@PJL JOB NAME = \"Documento\" \r\n"
              "@PJL ENTER LANGUAGE = PCL \r\n\x1b&k0G\x1b"
              "Eriga-testo\r\f\x1b%-12345X@PJL EOF \r\n\x1b%-12345X");
}

TEST_P(PrintFamilyTest, TenSlotsAndInvalidFileIds) {
    CupsQueue queue;
    ASSERT_EQ(Ask(SetPrinter(queue.Name())), kTrue);
    for (int id = 1; id <= 10; ++id) {
        EXPECT_EQ(Ask(Open(true)), FileId(id));
    }
    EXPECT_EQ(Ask(Open(true)).rfind("{\"response\": {\"errCode\": ", 0), 0u);
    EXPECT_EQ(Ask(Close(0)), kFalse);
    EXPECT_EQ(Ask(Close(11)), kFalse);
    // The one byte is the sender's terminator: nothing is left to write.
    EXPECT_EQ(Ask(U16(4) + U16(1) + U16(1) + U16(1) + Bytes({0})), kFalse);
    EXPECT_EQ(Ask(U16(4) + U16(2) + U16(1) + Str("scritta")), kTrue);
    // Rebinding the session keeps the open jobs (and their fileIds).
    EXPECT_EQ(Ask(U16(20) + U32(0xFFFFFFFF)), Text("{\"response\": {\"jobId\": 4294967295}}"));
    EXPECT_EQ(Ask(SetPrinter(queue.Name())), kTrue);
    EXPECT_EQ(Ask(U16(4) + U16(2) + U16(1) + Str("ancora")), kTrue);
    EXPECT_EQ(SpoolFilesOf(queue.Name()), 10);
    // Closing the tab abandons the ten jobs: no spool file stays, nothing is
    // printed.
    client.Close();
    EXPECT_TRUE(testing_support::Eventually([&] { return SpoolFilesOf(queue.Name()) == 0; }));
    EXPECT_TRUE(LastJobAttributes(queue.Name()).empty());
}

TEST_P(PrintFamilyTest, ResetPrinterDropsOpenJobsAndTheirSpoolFiles) {
    CupsQueue queue;
    ASSERT_EQ(Ask(SetPrinter(queue.Name())), kTrue);
    ASSERT_EQ(Ask(Open(true)), FileId(1));
    ASSERT_EQ(SpoolFilesOf(queue.Name()), 1);
    EXPECT_EQ(Ask(U16(99) + Bytes({0})), kTrue);
    EXPECT_EQ(SpoolFilesOf(queue.Name()), 0);
    EXPECT_EQ(Ask(Close(1)), kFalse);
}

TEST_P(PrintFamilyTest, SetPrinterOptionsReachTheJob) {
    CupsQueue queue;
    ASSERT_EQ(Ask(SetPrinter(queue.Name(), 2, 3)), kTrue);
    ASSERT_EQ(Ask(Open(true)), FileId(1));
    ASSERT_EQ(Ask(Write(1, 1, "copie")), kTrue);
    ASSERT_EQ(Ask(Close(1)), kTrue);
    queue.Received();
    std::map<std::string, std::string> job = LastJobAttributes(queue.Name());
    EXPECT_EQ(job["copies"], "2");
    EXPECT_EQ(job["sides"], "DuplexNoTumble");

    // With an open job the options are rebuilt for it: landscape and A4.
    ASSERT_EQ(Ask(Open(true)), FileId(1));
    EXPECT_EQ(Ask(SetPrinter(queue.Name(), 0, 0, 2, 9)), kTrue);
    ASSERT_EQ(Ask(Write(1, 1, "orizzontale")), kTrue);
    ASSERT_EQ(Ask(Close(1)), kTrue);
    queue.Received();
    job = LastJobAttributes(queue.Name());
    EXPECT_EQ(job["orientation-requested"], "landscape");
    EXPECT_EQ(job.count("copies"), 0u) << job["copies"];
}

TEST_P(PrintFamilyTest, CloseAnswersFalseWhenThePrintSystemRefusesTheJob) {
    CupsQueue queue;
    ASSERT_EQ(Ask(SetPrinter(queue.Name())), kTrue);
    ASSERT_EQ(Ask(Open(true)), FileId(1));
    ASSERT_EQ(Ask(Write(1, 1, "perso")), kTrue);
    ASSERT_EQ(Admin("cupsreject " + queue.Name()), 0);
    testing_support::LogCapture log;
    EXPECT_EQ(Ask(Close(1)), kFalse);
    EXPECT_TRUE(log.Contains("printerName: " + queue.Name()));
    EXPECT_EQ(SpoolFilesOf(queue.Name()), 0);
    // The slot is free again.
    EXPECT_EQ(Ask(Close(1)), kFalse);
}

INSTANTIATE_TEST_SUITE_P(Protocols, PrintFamilyTest, ::testing::Values(0, 1));

}  // namespace
}  // namespace print_tests
