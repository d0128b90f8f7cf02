// The print family (1) of the Windows program through real frames, against
// the spooler's default printer (wine hands it to the private print
// scheduler, whose device file the test reads): a raw job's lines with the
// line printer's moves, ADV PRINTER and CLOSE's line count; a GDI job's page
// measured by its font, margins and lines per page; the status of a spooler
// job by number; PRINT BITMAP and the graphics commands (brush, pen, shapes,
// positions), answered by what the engine drew; the preferred printer; the
// printer list and one printer's paper forms; 22 and 99. The engine's font,
// colour, column and background operations that need a document or check
// their values.
// winsock2.h brings windows.h, after itself as the test client's socket
// headers need it.
#include <winsock2.h>
#include <winspool.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "json/json.h"
#include "print/printer.h"
#include "print/printer_info.h"
#include "print/win-cobol_print.h"
#include "protocol/family_session.h"
#include "support/files.h"
#include "support/wait.h"

namespace protocol_tests {
namespace {

constexpr int kPrint = 1;
const std::string kTrue = Text("{\"response\": true}");
const std::string kFalse = Text("{\"response\": false}");

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The file the default queue's device writes, as this program opens it
// (wine's drive Z: is the root).
std::string DeviceFile() {
    std::string path = "Z:" + Env("QUORIX_TEST_PRINTER_OUTPUT");
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

std::string Write(int fileId, int lineFeed, const std::string& text) {
    return U16(4) + U16(static_cast<unsigned>(fileId)) +
           U16(static_cast<unsigned>(lineFeed) & 0xFFFF) + Str(text);
}

util::JsonValue Json(std::string answer) {
    util::JsonValue json;
    if (!answer.empty() && answer.back() == '\0') {
        answer.pop_back();
    }
    EXPECT_EQ(util::JsonReader::Parse(wxString::FromUTF8(answer.c_str()), json, false), 0)
        << answer;
    return json;
}

class WindowsPrintFamily : public FamilySession {
  protected:
    std::string Ask(const std::string& rest) {
        return FamilySession::Ask(++request_, kPrint, rest);
    }
    // OPEN of a raw job; its fileId, 0 when refused.
    int OpenRaw() { return Json(Ask(U16(2) + Bytes({1})))["response"]["fileId"].AsInt(); }
    int request_ = 0;
};

TEST_P(WindowsPrintFamily, RawJobMovesLikeTheLinePrinterAndClosesWithItsLineCount) {
    const std::string device = DeviceFile();
    std::filesystem::remove(device);
    const int fileId = OpenRaw();
    ASSERT_GT(fileId, 0);
    struct Line {
        int lineFeed;
        const char* text;
        const char* bytes;  // what the line adds at the printer
    } lines[] = {
        {0, "zero", "zero\r"},            // a CR after the text only
        {2, "due", "due\r\n\n"},          // now on line 3
        {-1, "meno", "\r\nmeno"},         // line 4
        {10001, "canale", "\r\fcanale"},  // channel 1's stop is line 1: a new page
        {10003, "ancora", "ancora"},      // already on line 1
        {12000, "altro", "\r\faltro"},    // counts as -10000
        {32767, "solo", "solo"},         {-32767, "-solo", "-solo"},
    };
    std::string expected;
    for (const Line& line : lines) {
        EXPECT_EQ(Ask(Write(fileId, line.lineFeed, line.text)), kTrue) << line.lineFeed;
        expected += line.bytes;
    }
    // ADV PRINTER: the sign of its line count does not matter.
    EXPECT_EQ(Ask(U16(33) + U16(static_cast<unsigned>(fileId)) + U16(0xFFFE)), kTrue);
    expected += "\r\n\n";
    EXPECT_EQ(Ask(Write(fileId, 1, "x")), kTrue);
    expected += "x\r\n";
    // A fileId without a job is refused by all three.
    EXPECT_EQ(Ask(Write(fileId + 1, 1, "mai")), kFalse);
    EXPECT_EQ(Ask(U16(33) + U16(static_cast<unsigned>(fileId + 1)) + U16(1)), kFalse);
    EXPECT_EQ(Ask(U16(3) + U16(0) + Bytes({1})), kFalse);
    // CLOSE advances its line count before the job goes to the queue.
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({3})), kTrue);
    expected += "\r\n\n\n";
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({0})), kFalse);
    std::string received;
    EXPECT_TRUE(testing_support::Eventually(
        [&] {
            received = testing_support::ReadWholeFile(device);
            return received.size() >= expected.size();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(received, expected);
}

TEST_P(WindowsPrintFamily, JobStatusOfASpoolerJobByItsNumber) {
    const std::string queue = Env("QUORIX_TEST_PRINTER");
    // A document the spooler holds open while it is asked about.
    HANDLE printer = nullptr;
    std::wstring name(queue.begin(), queue.end());
    ASSERT_TRUE(::OpenPrinterW(name.data(), &printer, nullptr));
    wchar_t title[] = L"stato", datatype[] = L"RAW";
    DOC_INFO_1W doc{title, nullptr, datatype};
    const DWORD job = ::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(job, 0u);

    for (const std::string& device : {queue, std::string()}) {  // no name: the default printer
        SCOPED_TRACE(device);
        const util::JsonValue status = Json(Ask(U16(8) + Str(device) + U32(job)))["response"];
        EXPECT_EQ(status["jobId"].AsInt64(), static_cast<std::int64_t>(job));
        for (const char* member : {"jobStatus", "jobPosition", "totalPage", "printedPage"}) {
            EXPECT_TRUE(status[member].IsNumber()) << member;
        }
    }
    // An unknown job, no job (0 without a current one), an unknown printer
    // and a short request.
    EXPECT_EQ(Ask(U16(8) + Str(queue) + U32(job + 1000)), kFalse);
    EXPECT_EQ(Ask(U16(8) + Str(queue) + U32(0)), kFalse);
    EXPECT_EQ(Ask(U16(8) + Str("nessuna-coda") + U32(job)), kFalse);
    EXPECT_EQ(Ask(U16(8) + Str(queue) + U16(1)), kFalse);
    ::EndDocPrinter(printer);
    ::ClosePrinter(printer);
}

TEST_P(WindowsPrintFamily, SetJobStatusReachesASpoolerJobButNotTheCurrentOne) {
    const std::string queue = Env("QUORIX_TEST_PRINTER");
    HANDLE printer = nullptr;
    std::wstring name(queue.begin(), queue.end());
    ASSERT_TRUE(::OpenPrinterW(name.data(), &printer, nullptr));
    wchar_t title[] = L"da annullare", datatype[] = L"RAW";
    DOC_INFO_1W doc{title, nullptr, datatype};
    const DWORD job = ::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc));
    ASSERT_NE(job, 0u);
    const auto setStatus = [&](unsigned jobId, unsigned command) {
        return Ask(U16(27) + Str(queue) + U32(jobId) + U32(command));
    };
    // Commands other than 1 to 4, and the session's current job.
    for (unsigned command : {0u, 5u}) {
        EXPECT_EQ(setStatus(job, command), kFalse) << command;
    }
    const int fileId = OpenRaw();
    ASSERT_GT(fileId, 0);
    EXPECT_EQ(setStatus(static_cast<unsigned>(fileId), 3), kFalse);
    EXPECT_EQ(setStatus(0, 3), kFalse);  // 0: the current job
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({0})), kTrue);

    // Cancelling another job is passed on to the spooler and answers with
    // that job's state (wine keeps a deleted job listed while it is open).
    const util::JsonValue answer = Json(setStatus(job, 3))["response"];
    EXPECT_EQ(answer["jobId"].AsInt64(), static_cast<std::int64_t>(job));
    EXPECT_TRUE(answer["jobStatus"].IsNumber());
    ::EndDocPrinter(printer);
    ::ClosePrinter(printer);
}

TEST_P(WindowsPrintFamily, BitmapGoesThroughATemporaryFileAndIsNotDrawnOnASpoolJob) {
    const std::string bitmap = "BM" + std::string(64, '\x7f');
    const std::string place = U32(10) + U32(20) + U32(300) + U32(200) + U16(0);
    const auto retCode = [&](const std::string& rest) {
        return Json(Ask(rest))["response"]["retCode"];
    };
    // No current job; a short request.
    EXPECT_FALSE(retCode(U16(12) + Str(bitmap) + place).AsBool(true));
    EXPECT_FALSE(retCode(U16(12) + Str(bitmap) + U32(10)).AsBool(true));
    const int fileId = OpenRaw();
    ASSERT_GT(fileId, 0);
    const auto temporaryFiles = [] {
        size_t count = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
            count += entry.path().filename().string().rfind("qrx", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    const size_t before = temporaryFiles();
    // A raw job has no page to draw on: the image's file is made and removed.
    EXPECT_FALSE(retCode(U16(12) + Str(bitmap) + place).AsBool(true));
    EXPECT_EQ(temporaryFiles(), before);
    EXPECT_EQ(Ask(Write(fileId, 1, "testo")), kTrue);
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({0})), kTrue);
}

// A 24-bit BMP file of width x height pixels of one colour.
std::string SolidBmp(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    const int stride = (width * 3 + 3) / 4 * 4;
    const int size = 54 + stride * height;
    const auto le = [](unsigned value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return out;
    };
    std::string file = "BM" + le(size, 4) + le(0, 4) + le(54, 4);
    file += le(40, 4) + le(width, 4) + le(height, 4) + le(1, 2) + le(24, 2) + le(0, 4) +
            le(stride * height, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4);
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            row += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
        }
        file += row + std::string(stride - row.size(), '\0');
    }
    return file;
}

TEST_P(WindowsPrintFamily, GraphicsAndBitmapsAnswerByWhatTheEngineDrew) {
    const std::string retTrue = Text("{\"response\": {\"retCode\": true}}");
    const auto drawn = [&](const std::string& rest) {
        return Json(Ask(rest))["response"]["retCode"].AsBool(false);
    };
    const auto shape = [](unsigned type, unsigned x0, unsigned y0, unsigned x1, unsigned y1,
                          unsigned unit) {
        return U16(9) + U16(type) + U32(x0) + U32(y0) + U32(x1) + U32(y1) + U16(unit);
    };
    const auto brush = [](unsigned style) { return U16(10) + U16(style) + U32(0x0000FF); };
    const auto pen = [](unsigned style) { return U16(11) + U16(style) + U16(3) + U32(0xFF0000); };
    const auto moveTo = [](unsigned x, unsigned y, unsigned unit) {
        return U16(13) + U32(x) + U32(y) + U16(unit) + U16(0);
    };
    const std::string bmp = SolidBmp(3, 2, 0, 0, 255);
    const auto bitmap = [](const std::string& image, unsigned column, unsigned row, unsigned width,
                           unsigned height) {
        return U16(12) + Str(image) + U32(column) + U32(row) + U32(width) + U32(height) + U16(0);
    };
    // No current job, then a raw job (no page to draw on): nothing is drawn.
    const std::string everything[] = {shape(1, 0, 0, 100, 100, 1), brush(0), pen(0),
                                      moveTo(0, 0, 1), bitmap(bmp, 0, 0, 4, 2)};
    for (size_t i = 0; i < std::size(everything); ++i) {
        EXPECT_FALSE(drawn(everything[i])) << "no job: " << i;
    }
    const int raw = OpenRaw();
    ASSERT_GT(raw, 0);
    for (size_t i = 0; i < std::size(everything); ++i) {
        EXPECT_FALSE(drawn(everything[i])) << "raw job: " << i;
    }
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(raw)) + Bytes({0})), kTrue);

    const int fileId = Json(Ask(U16(2) + Bytes({0})))["response"]["fileId"].AsInt();
    ASSERT_GT(fileId, 0);
    // Every brush and pen style is one: unknown ones are hollow or solid.
    for (unsigned style = 0; style <= 12; ++style) {
        EXPECT_EQ(Ask(brush(style)), retTrue) << "brush " << style;
    }
    for (unsigned style = 0; style <= 8; ++style) {
        EXPECT_EQ(Ask(pen(style)), retTrue) << "pen " << style;
    }
    constexpr unsigned kEdge = 0xFFFFFFFFu;
    struct Case {
        const char* what;
        std::string request;
        bool drawn;
    } cases[] = {
        {"rectangle in inches", shape(1, 50, 50, 200, 100, 1), true},
        {"rounded rectangle in centimetres", shape(2, 100, 100, 500, 300, 2), true},
        {"line to the far edges", shape(3, 0, 0, kEdge, kEdge, 0), true},
        {"line on the sheet, in dots", shape(3, 30000, 30000, 60000, 30000, 6), true},
        {"unknown shape", shape(4, 0, 0, 100, 100, 1), false},
        {"unknown unit", shape(1, 0, 0, 100, 100, 7), false},
        {"end outside the page", shape(1, 0, 0, 100000, 100, 1), false},
        {"start at -1 is no edge", shape(3, kEdge, 0, 100, 100, 1), false},
        {"move in cells", moveTo(1000, 500, 0), true},
        {"move outside the page", moveTo(0, 100000, 2), false},
        {"bitmap over cells", bitmap(bmp, 10, 5, 6, 3), true},
        {"bitmap without a size", bitmap(bmp, 10, 5, 0, 3), false},
        {"bitmap beyond the page", bitmap(bmp, 10, 100000, 6, 3), false},
        {"not an image", bitmap("BM" + std::string(64, '\x7f'), 10, 5, 6, 3), false},
        {"short request", U16(9) + U16(1) + U32(0), false},
    };
    const auto temporaryFiles = [] {
        size_t count = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
            count += entry.path().filename().string().rfind("qrx", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    const size_t before = temporaryFiles();
    for (const Case& c : cases) {
        EXPECT_EQ(drawn(c.request), c.drawn) << c.what;
    }
    // Every image's temporary file is gone, drawn or not.
    EXPECT_EQ(temporaryFiles(), before);
    EXPECT_EQ(Ask(Write(fileId, 1, "testo dopo la grafica")), kTrue);
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({0})), kTrue);
    // The job has ended: no current job to draw on.
    EXPECT_FALSE(drawn(shape(1, 50, 50, 200, 100, 1)));
}

TEST_P(WindowsPrintFamily, PreferredPrinterTakesTheNextJobs) {
    const std::string queue = Env("QUORIX_TEST_PRINTER");
    struct Case {
        const char* deviceString;
        std::string printer;  // the answer's name
    } cases[] = {
        {"%%WINDOWS-STANDARD%%;COPY=2", queue},
        {"%%zar-current%%", queue},  // the printer the session prints to: the default
        {"nessuna-coda;SPOOLER-RESET=YES", "nessuna-coda"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceString);
        util::JsonValue expected = util::JsonValue::Object();
        expected.Set("response", true);
        expected.Set("printer", c.printer.c_str());
        EXPECT_EQ(Json(Ask(U16(37) + Str(c.deviceString))), expected);
    }
    // A job cannot be opened on a preferred printer that is not there.
    EXPECT_FALSE(Json(Ask(U16(2) + Bytes({1})))["response"].HasMember("fileId"));
    EXPECT_EQ(Ask(U16(37) + Str(queue)),
              Text("{\"response\": true, \"printer\": \"" + queue + "\"}"));
    const int fileId = OpenRaw();
    EXPECT_GT(fileId, 0);
    EXPECT_EQ(Ask(Write(fileId, 1, "preferita")), kTrue);
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({0})), kTrue);
    EXPECT_EQ(Ask(U16(37)), kFalse);
}

TEST_P(WindowsPrintFamily, PrinterListAnswersFalseBesideThePrintersAndOnePrinterHasItsForms) {
    const std::string queue = Env("QUORIX_TEST_PRINTER");
    const util::JsonValue list = Json(Ask(U16(1)));
    EXPECT_TRUE(list["response"].IsBool());
    EXPECT_FALSE(list["response"].AsBool(true));
    ASSERT_GE(list["printers"].Size(), 1u);
    EXPECT_FALSE(list["printers"].Item(0).HasMember("formInfos"));

    const util::JsonValue printer = Json(Ask(U16(36) + Str("")))["printers"].Item(0);
    EXPECT_EQ(printer["name"].AsString(), wxString::FromUTF8(queue));
    EXPECT_FALSE(Json(Ask(U16(36) + Str(""))).HasMember("response"));
    const util::JsonValue& forms = printer["formInfos"];
    ASSERT_GT(forms.Size(), 0u);
    bool a4 = false;
    for (const util::JsonValue& form : forms.Items()) {
        ASSERT_TRUE(form["flags"].IsNumber());
        const util::JsonValue& area = form["imageableArea"];
        EXPECT_LE(area["right"].AsInt(), form["size"]["width"].AsInt()) << form["name"].AsString();
        EXPECT_LE(area["bottom"].AsInt(), form["size"]["height"].AsInt());
        if (form["name"].AsString() == "A4") {
            a4 = true;
            // Thousandths of a millimetre.
            EXPECT_EQ(form["size"]["width"].AsInt(), 210000);
            EXPECT_EQ(form["size"]["height"].AsInt(), 297000);
        }
    }
    EXPECT_TRUE(a4);
    // The paper codes are the driver's, not the one A4 of a printer without
    // a description.
    EXPECT_GT(printer["papers"].Size(), 0u);
}

TEST_P(WindowsPrintFamily, CurrentJobStatusAnswersFalseAndResetPrinterIsNoSubCommand) {
    const int fileId = OpenRaw();
    ASSERT_GT(fileId, 0);
    EXPECT_EQ(Ask(U16(22) + U16(static_cast<unsigned>(fileId))), kFalse);
    ExpectNoAnswer(kPrint, U16(99) + Bytes({1}));
    // The job is still open: RESET PRINTER did not reach it.
    EXPECT_EQ(Ask(Write(fileId, 32767, "x")), kTrue);
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({0})), kTrue);
}

TEST_P(WindowsPrintFamily, GdiJobMeasuresItsPageByFontMarginsAndLinesPerPage) {
    // Without a document there is no page to measure.
    EXPECT_TRUE(Json(Ask(U16(7)))["response"].HasMember("errCode"));
    const auto layout = [&] {
        const util::JsonValue answer = Json(Ask(U16(7)))["response"]["layout"];
        return std::make_pair(answer["rows"].AsInt(), answer["columns"].AsInt());
    };
    const auto margins = [&](int top, int bottom, int left, int right, int unit) {
        return Ask(U16(6) + U32(static_cast<unsigned>(top)) + U32(static_cast<unsigned>(bottom)) +
                   U32(static_cast<unsigned>(left)) + U32(static_cast<unsigned>(right)) +
                   U16(static_cast<unsigned>(unit)));
    };
    ASSERT_EQ(margins(0, 0, 0, 0, 4), kTrue);
    const int fileId = Json(Ask(U16(2) + Bytes({0})))["response"]["fileId"].AsInt();
    ASSERT_GT(fileId, 0);
    EXPECT_EQ(Json(Ask(U16(20) + U32(0)))["response"]["jobId"].AsInt(), fileId);
    const auto [rows, columns] = layout();
    ASSERT_GT(rows, 20);
    ASSERT_GT(columns, 40);

    // Standard font 3 is narrowed to 132 characters across the page; 4 is
    // smaller than 2, so more lines fit.
    ASSERT_EQ(Ask(U16(16) + Bytes({3})), kTrue);
    EXPECT_GE(layout().second, 132);
    EXPECT_LE(layout().second, 134);
    ASSERT_EQ(Ask(U16(16) + Bytes({4})), kTrue);
    EXPECT_GT(layout().first, rows);
    ASSERT_EQ(Ask(U16(16) + Bytes({2})), kTrue);
    EXPECT_EQ(layout(), std::make_pair(rows, columns));
    for (const unsigned char invalid : {std::uint8_t{0}, std::uint8_t{10}}) {
        EXPECT_EQ(Ask(U16(16) + Bytes({invalid})), kFalse) << int{invalid};
    }

    // Margins in character cells: beyond the sheet's unprintable edges,
    // every further line or character of margin takes one row or column.
    ASSERT_EQ(margins(1000, 1000, 2000, 1000, 1), kTrue);
    const auto inside = layout();
    EXPECT_LT(inside.first, rows);
    EXPECT_LT(inside.second, columns);
    ASSERT_EQ(margins(1300, 1000, 2500, 1000, 1), kTrue);
    EXPECT_EQ(layout(), std::make_pair(inside.first - 3, inside.second - 5));
    ASSERT_EQ(margins(1000, 1000, 2000, 1000, 1), kTrue);
    EXPECT_EQ(Ask(U16(5)), Text("{\"response\": {\"units\": 1, \"top\": 1000, \"left\": "
                                "2000, \"bottom\": 1000, \"right\": 1000}}"));
    EXPECT_EQ(margins(0, 0, 0, 0, 7), kFalse);  // no such unit
    // Lines per page force the line height; 0 gives the font's back.
    const std::string retTrue = Text("{\"response\": {\"retCode\": true}}");
    for (unsigned lines : {7u, 20u, 0u}) {
        SCOPED_TRACE(lines);
        ASSERT_EQ(Ask(U16(17) + U32(lines)), retTrue);
        EXPECT_EQ(layout().first, lines != 0 ? static_cast<int>(lines) : inside.first);
    }

    // Deselected, the job is no longer measured; selected again it is.
    EXPECT_EQ(Json(Ask(U16(20) + U32(0xFFFFFFFFu)))["response"]["jobId"].AsInt64(),
              std::int64_t{0xFFFFFFFF});
    EXPECT_EQ(Ask(U16(20) + U32(0)), kFalse);
    EXPECT_TRUE(Json(Ask(U16(7)))["response"].HasMember("errCode"));
    EXPECT_EQ(Ask(U16(20) + U32(static_cast<unsigned>(fileId) + 1000)), kFalse);
    EXPECT_EQ(Json(Ask(U16(20) + U32(static_cast<unsigned>(fileId))))["response"]["jobId"].AsInt(),
              fileId);
    EXPECT_EQ(layout(), inside);
    // Nothing was printed: the document is dropped, and the close succeeds.
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({0})), kTrue);
    EXPECT_EQ(Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({0})), kFalse);
    EXPECT_EQ(margins(0, 0, 0, 0, 4), kTrue);
}

// SET PRINTER's request: printer, copies, orientation, quality, duplex,
// collate, paper, source, colour and title.
struct PrinterRequest {
    std::string printer;
    int copies = 0, orientation = 0, quality = 0, duplex = 0, collate = 0, paper = 0, source = 0,
        color = 0;
    std::string title;
};

std::string SetPrinter(const PrinterRequest& r) {
    std::string fields = U16(18) + LargeStr(r.printer);
    for (int value :
         {r.copies, r.orientation, r.quality, r.duplex, r.collate, r.paper, r.source, r.color}) {
        fields += U16(static_cast<unsigned>(value) & 0xFFFF);
    }
    return fields + LargeStr(r.title);
}

// The queue's own settings record with the orientation changed.
std::vector<unsigned char> QueueSettings(const std::string& queue, short orientation) {
    std::wstring name(queue.begin(), queue.end());
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(name.data(), &printer, nullptr)) {
        return {};
    }
    const LONG size = ::DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    std::vector<unsigned char> mode(size > 0 ? static_cast<size_t>(size) : 0);
    auto* settings = reinterpret_cast<DEVMODEW*>(mode.data());
    if (mode.empty() || ::DocumentPropertiesW(nullptr, printer, name.data(), settings, nullptr,
                                              DM_OUT_BUFFER) != IDOK) {
        mode.clear();
    } else {
        settings->dmOrientation = orientation;
        settings->dmFields |= DM_ORIENTATION;
    }
    ::ClosePrinter(printer);
    return mode;
}

class WindowsPrinterSettings : public WindowsPrintFamily {
  protected:
    // Rows and columns of the current job's page; {0, 0} when none.
    std::pair<int, int> Layout() {
        const util::JsonValue layout = Json(Ask(U16(7)))["response"]["layout"];
        return {layout["rows"].AsInt(), layout["columns"].AsInt()};
    }
    int OpenGdi() { return Json(Ask(U16(2) + Bytes({0})))["response"]["fileId"].AsInt(); }
    std::string Close(int fileId) {
        return Ask(U16(3) + U16(static_cast<unsigned>(fileId)) + Bytes({0}));
    }
    // The page of a new GDI document (closed again unprinted).
    std::pair<int, int> NextPage() {
        const int fileId = OpenGdi();
        EXPECT_GT(fileId, 0);
        const auto page = Layout();
        EXPECT_EQ(Close(fileId), kTrue);
        return page;
    }
    void SetUp() override {
        WindowsPrintFamily::SetUp();
        queue = Env("QUORIX_TEST_PRINTER");
        ASSERT_EQ(Ask(U16(6) + U32(0) + U32(0) + U32(0) + U32(0) + U16(4)), kTrue);
        portrait = NextPage();
        ASSERT_GT(portrait.first, 0);
    }
    std::string queue;
    std::pair<int, int> portrait;
};

TEST_P(WindowsPrinterSettings, LandscapeTurnsTheNextDocumentsAndTheNextPageOfAnOpenOne) {
    ASSERT_EQ(Ask(SetPrinter({queue, 2, 2, 0, 0, 0, 0, 0, 0, "Fattura"})), kTrue);
    // The page turned: fewer lines, longer ones.
    const auto landscape = NextPage();
    EXPECT_LT(landscape.first, portrait.first);
    EXPECT_GT(landscape.second, portrait.second);
    // The settings stay for the documents after it.
    EXPECT_EQ(NextPage(), landscape);

    // With a job open its page is ended and the device reset: the job goes
    // on upright, and so do the documents after it.
    const int fileId = OpenGdi();
    ASSERT_GT(fileId, 0);
    EXPECT_EQ(Ask(Write(fileId, 1, "orizzontale")), kTrue);
    ASSERT_EQ(Ask(SetPrinter({queue, 0, 1, 0, 0, 0, 0, 0, 0, ""})), kTrue);
    EXPECT_EQ(Layout(), portrait);
    EXPECT_EQ(Ask(Write(fileId, 1, "verticale")), kTrue);
    EXPECT_EQ(Close(fileId), kTrue);
    EXPECT_EQ(NextPage(), portrait);

    // Deselecting drops the settings: the printer's own page again.
    ASSERT_EQ(Ask(SetPrinter({queue, 0, 2, 0, 0, 0, 0, 0, 0, ""})), kTrue);
    EXPECT_EQ(Json(Ask(U16(20) + U32(0xFFFFFFFFu)))["response"]["jobId"].AsInt64(),
              std::int64_t{0xFFFFFFFF});
    EXPECT_EQ(Ask(U16(6) + U32(0) + U32(0) + U32(0) + U32(0) + U16(4)), kTrue);
    EXPECT_EQ(NextPage(), portrait);
}

TEST_P(WindowsPrinterSettings, ValuesThePrinterCannotTakeAreLeftAndUnknownPrintersRefused) {
    // Out-of-range values are not written (the page stays upright, the
    // request still succeeds); an empty name is the default printer.
    ASSERT_EQ(Ask(SetPrinter({"", 999, 7, 5, 9, 4, 0, 0, 3, std::string(200, 't')})), kTrue);
    EXPECT_EQ(NextPage(), portrait);
    const std::string refused[] = {
        SetPrinter({"nessuna-coda", 1, 2, 0, 0, 0, 0, 0, 0, ""}),
        U16(18) + LargeStr(queue) + U16(1) + U16(2),  // cut short
    };
    for (const std::string& request : refused) {
        EXPECT_EQ(Ask(request), kFalse);
    }
    // The unknown printer's error is the session's spool error.
    EXPECT_NE(Json(Ask(U16(21)))["response"]["last_error"].AsInt(), 0);
    // A refused request leaves the settings in force.
    EXPECT_EQ(NextPage(), portrait);
}

TEST_P(WindowsPrinterSettings, WinSetupTakesThePrinterAndSettingsTheUserChose) {
    // Cancelled: FALSE, the flag reaches the dialog.
    EXPECT_EQ(Ask(U16(19) + Bytes({1})), kFalse);
    ASSERT_EQ(desk->PrintDialogs().size(), 1u);
    EXPECT_EQ(desk->PrintDialogs()[0].flags, 1);
    EXPECT_EQ(Ask(U16(19)), kFalse);  // no flag
    // A choice the printer cannot take: an unknown printer, a cut record.
    const std::vector<unsigned char> landscape = QueueSettings(queue, DMORIENT_LANDSCAPE);
    ASSERT_FALSE(landscape.empty());
    desk->QueuePrintChoice({wxString("nessuna-coda"), landscape});
    EXPECT_EQ(Ask(U16(19) + Bytes({0})), kFalse);
    desk->QueuePrintChoice({wxString::FromUTF8(queue),
                            std::vector<unsigned char>(landscape.begin(), landscape.begin() + 40)});
    EXPECT_EQ(Ask(U16(19) + Bytes({0})), kFalse);
    EXPECT_EQ(NextPage(), portrait);

    desk->QueuePrintChoice({wxString::FromUTF8(queue), landscape});
    EXPECT_EQ(Ask(U16(19) + Bytes({0})), kTrue);
    const auto page = NextPage();
    EXPECT_LT(page.first, portrait.first);
    EXPECT_GT(page.second, portrait.second);
    // The next dialog opens on the chosen printer.
    EXPECT_EQ(Ask(U16(19) + Bytes({0})), kFalse);
    EXPECT_EQ(desk->PrintDialogs().back().printer, wxString::FromUTF8(queue));
}

TEST_P(WindowsPrinterSettings, MediaListsTheQueuesTraysAndPapers) {
    const util::JsonValue media = Json(Ask(U16(23) + Str(queue) + Str("")))["response"];
    const size_t trays = media["trays"].Size();
    EXPECT_GT(trays, 0u);
    EXPECT_LE(trays, 13u);
    ASSERT_EQ(media["trayNames"].Size(), trays);
    for (const util::JsonValue& name : media["trayNames"].Items()) {
        EXPECT_LE(name.AsString().length(), 24u);
    }
    bool a4 = false, letter = false;
    for (const util::JsonValue& code : media["papers"].Items()) {
        a4 = a4 || code.AsInt() == DMPAPER_A4;
        letter = letter || code.AsInt() == DMPAPER_LETTER;
    }
    EXPECT_TRUE(a4 && letter) << media["papers"].Size();
    for (const std::string& unknown : {std::string("nessuna-coda"), std::string()}) {
        EXPECT_EQ(Ask(U16(23) + Str(unknown) + Str("")), kFalse) << unknown;
    }
    EXPECT_EQ(Ask(U16(36) + Str("nessuna-coda")), kFalse);
}

INSTANTIATE_TEST_SUITE_P(Protocols, WindowsPrinterSettings, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

INSTANTIATE_TEST_SUITE_P(Protocols, WindowsPrintFamily, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

TEST(WindowsPreferredPrinter, OpenedJobsGoToItUntilItIsCleared) {
    std::atomic<int> lastError{0};
    print::Printer printer(lastError);
    print::DeviceString device;
    device.printer = "nessuna-coda";
    printer.SetPreferred(device);
    EXPECT_EQ(printer.OpenPrinter_(true, true), nullptr);
    EXPECT_NE(lastError.load(), 0);
    device.printer = Env("QUORIX_TEST_PRINTER");
    printer.SetPreferred(device);
    std::unique_ptr<print::Job> job = printer.OpenPrinter_(true, true);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetDestination(), device.printer);
    printer.FreePrinterInfo();
    EXPECT_FALSE(printer.Preferred().has_value());
}

TEST(WindowsCobolEngine, FontColourAndColumnsNeedADocumentAndValidValues) {
    namespace cobol = print::cobol;
    print::CobolPrint engine;
    print::CobolPrint::PageColumnRequest column;
    unsigned previous = 0;
    // No document: nothing to measure fonts on or draw with.
    EXPECT_EQ(engine.SetFont(L"Courier New", 12, false, false), cobol::kNoDevice);
    EXPECT_EQ(engine.SetTextColour(0xFF, &previous), cobol::kNoDevice);
    EXPECT_EQ(engine.AddPageColumn(column), cobol::kNoDevice);
    EXPECT_EQ(engine.AlignPageColumns(), cobol::kNoDevice);
    // Background: 1 transparent, 2 opaque, nothing else.
    for (int mode : {0, 3}) {
        EXPECT_EQ(engine.SetBackgroundMode(mode), cobol::kInvalid) << mode;
    }
    EXPECT_EQ(engine.SetBackgroundMode(OPAQUE), cobol::kDone);

    const int job = engine.StartDocument(false, L"", L"colonne");
    ASSERT_GT(job, 0);
    EXPECT_EQ(engine.AlignPageColumns(), cobol::kNoColumns);
    // Each colour gives back the one it replaces; the first is black.
    EXPECT_EQ(engine.SetTextColour(0x0000FF, &previous), cobol::kDone);
    EXPECT_EQ(previous, 0u);
    EXPECT_EQ(engine.SetTextColour(0x00FF00, &previous), cobol::kDone);
    EXPECT_EQ(previous, 0xFFu);
    EXPECT_EQ(engine.SetTextColour(0x01000000, &previous), cobol::kInvalid);
    EXPECT_EQ(previous, 0xFFu);
    struct Case {
        const char* what;
        unsigned start;
        int unit;
        std::wstring face;
        unsigned points;
    } invalid[] = {
        {"unit", 100, 7, L"", 0},
        {"start", 0x80000000u, cobol::kGraphDots, L"", 0},
        {"size", 100, cobol::kGraphInches, L"Courier New", 5000},
    };
    for (const Case& c : invalid) {
        column.start = c.start;
        column.unit = c.unit;
        column.face = c.face;
        column.points = c.points;
        EXPECT_EQ(engine.AddPageColumn(column), cobol::kInvalid) << c.what;
    }
    for (const wchar_t* face : {L"", L"Courier New"}) {
        column.start = face[0] == 0 ? 0 : 300;
        column.unit = cobol::kGraphInches;
        column.face = face;
        column.points = 20;
        EXPECT_EQ(engine.AddPageColumn(column), cobol::kDone);
    }
    EXPECT_EQ(engine.AlignPageColumns(), cobol::kDone);
    EXPECT_EQ(engine.SetFont(L"", 12, false, false), cobol::kInvalid);
    EXPECT_EQ(engine.SetFont(L"Courier New", 0, false, false), cobol::kInvalid);
    EXPECT_EQ(engine.SetFont(L"Courier New", 30, true, true), cobol::kDone);
    // Nothing was printed: the document is dropped.
    EXPECT_EQ(engine.EndDocument(static_cast<unsigned>(job)), cobol::kDone);
}

}  // namespace
}  // namespace protocol_tests
