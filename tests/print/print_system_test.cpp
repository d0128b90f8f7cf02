// The print family's commands about the print system, through real frames:
// descriptions, media, status, PDF documents, and the numbers without
// sub-command.
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "print/cups_queue.h"
#include "protocol/family_session.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace print_tests {
namespace {

using protocol_tests::Bytes;
using protocol_tests::LargeStr;
using protocol_tests::Str;
using protocol_tests::Text;
using protocol_tests::U16;
using protocol_tests::U32;

constexpr int kPrint = 1;
const std::string kTrue = Text("{\"response\": true}");
const std::string kFalse = Text("{\"response\": false}");

// The destinations as the print system's own client lists them.
std::vector<std::string> Destinations() {
    std::istringstream lines(testing_support::RunShell("lpstat -e"));
    std::vector<std::string> names;
    for (std::string name; std::getline(lines, name);) {
        names.push_back(name);
    }
    return names;
}

int NumberOf(const std::string& name) {
    const std::vector<std::string> names = Destinations();
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? 0 : static_cast<int>(at - names.begin()) + 1;
}

// The description member of a queue with the office PPD.
std::string OfficeMember(const std::string& name, const std::string& device, int isDefault) {
    return "{\"name\": \"" + name + "\", \"port\": \"file://" + device +
           "\", \"driver\": \"Office Test Printer\", \"driver_version\": 140, "
           "\"printer_number\": " +
           std::to_string(NumberOf(name)) + ", \"is_default\": " + std::to_string(isDefault) +
           ", \"quality\": 600, \"copies\": 1, \"orientation\": 1, \"duplex\": 1, \"collate\": 0, "
           "\"color\": 1, \"papers\": [9], \"paperSize\": 9, \"curr_tray\": -10, \"curr_copies\": "
           "1, \"curr_orientation\": 1, \"curr_duplex\": 3, \"curr_color\": 1}";
}

std::string I32(int value) {
    return U32(static_cast<unsigned>(value));
}

// A small but complete PDF whose bytes include every value above 0x7F.
std::string SamplePdf() {
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) {
        high += static_cast<char>(b);
    }
    const std::string stream = "BT /F1 12 Tf 72 720 Td (Quorix) Tj ET\n% " + high + "\n";
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    const auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>");
    object("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const size_t xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The PDF options: paperSize, copies, landscape, fitToPage, duplex, range,
// tray, pwd.
std::string PdfOptions(int copies, int landscape, int fit, int duplex, const std::string& range) {
    return I32(9) + I32(copies) + I32(landscape) + I32(fit) + I32(duplex) + Str(range) + I32(0) +
           Str("");
}

class PrintSystemTest : public protocol_tests::FamilySession {
  protected:
    std::string Ask(const std::string& rest) {
        return FamilySession::Ask(++request_, kPrint, rest);
    }
    int request_ = 0;
};

TEST_P(PrintSystemTest, DescriptionsOfOneAndEveryPrinter) {
    CupsQueue queue;
    const std::string member = OfficeMember(queue.Name(), queue.Device(), 0);
    std::string upper = queue.Name();
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(Ask(U16(36) + Str(upper)), Text("{\"printers\": [" + member + "]}"));
    EXPECT_EQ(Ask(U16(36) + Str("")),
              Text("{\"printers\": [" +
                   OfficeMember("quorix-default", SchedulerFolder() + "/default.out", 1) + "]}"));
    EXPECT_EQ(Ask(U16(36) + Str("nessuna-stampante")), kFalse);
    EXPECT_EQ(Ask(U16(36)), kFalse);

    const std::string all = Ask(U16(1));
    EXPECT_NE(all.find(member), std::string::npos) << all;
    EXPECT_EQ(all.rfind("{\"printers\": [{", 0), 0u) << all;
    // One member per destination (every description has a "curr_tray").
    size_t count = 0;
    for (size_t at = all.find("\"curr_tray\""); at != std::string::npos;
         at = all.find("\"curr_tray\"", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, Destinations().size());
    // Later readers get the same text from the cache.
    EXPECT_EQ(Ask(U16(1)), all);

    std::string list = "[";
    for (const std::string& name : Destinations()) {
        list += std::string(list.size() > 1 ? ", " : "") + "{\"printer\": \"" + name +
                "\", \"default\": " + (name == "quorix-default" ? "1" : "0") + "}";
    }
    EXPECT_EQ(Ask(U16(35)), Text(list + "]"));
}

TEST_P(PrintSystemTest, MediaOfAPrinter) {
    CupsQueue office;
    CupsQueue plain("plain.ppd");
    // Page sizes in PPD order, those without a code left out (the parser
    // keeps one "A4" of the two).
    EXPECT_EQ(Ask(U16(23) + Str(office.Name()) + Str("")),
              Text("{\"response\": {\"trays\": [10, 1, 4, 20], \"trayNames\": [\"Tray1\", "
                   "\"Upper\", \"Manual\", \"Tray2\"], \"papers\": [9, 1, 8, 20]}}"));
    EXPECT_EQ(Ask(U16(23) + Str(plain.Name()) + Str("")),
              Text("{\"response\": {\"trays\": [], \"trayNames\": [], \"papers\": [1, 5]}}"));
    EXPECT_EQ(Ask(U16(23) + Str("nessuna-stampante") + Str("")), kFalse);
    EXPECT_EQ(Ask(U16(23)), kFalse);
}

TEST_P(PrintSystemTest, PrinterStatus) {
    CupsQueue queue;
    const auto status = [&](const std::string& name) { return Ask(U16(24) + Str(name)); };
    const auto code = [](unsigned long value) {
        return Text("{\"response\": {\"printerStatus\": " + std::to_string(value) + "}}");
    };
    EXPECT_EQ(status(queue.Name()), code(0));
    ASSERT_EQ(Admin("cupsdisable " + queue.Name()), 0);
    EXPECT_EQ(status(queue.Name()), code(1));
    // A stopped destination cannot be bound.
    EXPECT_EQ(Ask(U16(18) + LargeStr(queue.Name()) + std::string(16, '\0') + LargeStr("")), kFalse);
    EXPECT_EQ(status("nessuna-stampante"), code(8388608));
    EXPECT_EQ(Ask(U16(24)), kFalse);
}

TEST_P(PrintSystemTest, PdfArrivesUnchangedWithItsOptions) {
    const std::string pdf = SamplePdf();
    testing_support::TempDir dir;
    const std::string local = dir.Write("documento.pdf", pdf);
    struct Case {
        const char* what;
        std::string request;
    } cases[] = {
        {"PRINT PDF", U16(26) + Str("") + LargeStr(pdf) + PdfOptions(2, 1, 1, 1, "1-1")},
        {"PRINT LOCAL PDF", U16(34) + Str("") + Str(local) + PdfOptions(2, 1, 1, 1, "1-1")},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CupsQueue queue;
        // The printer name comes right after the sub-command number.
        c.request.replace(2, 3, Str(queue.Name()));
        EXPECT_EQ(Ask(c.request), kTrue);
        EXPECT_EQ(queue.Received(), pdf);
        std::map<std::string, std::string> job = LastJobAttributes(queue.Name());
        EXPECT_EQ(job["copies"], "2");
        EXPECT_EQ(job["page-ranges"], "1-1");
        EXPECT_EQ(job["sides"], "two-sided-long-edge");
        EXPECT_EQ(job["landscape"], "true");
        EXPECT_EQ(job["fit-to-page"], "true");
    }
    EXPECT_EQ(Ask(U16(34) + Str("quorix-default") + Str(dir.File("manca.pdf"))), kFalse);
    EXPECT_EQ(Ask(U16(34) + Str("quorix-default") + Str("")), kFalse);
    // An unknown destination: lpr fails, and so does the command.
    EXPECT_EQ(Ask(U16(26) + Str("nessuna-stampante") + LargeStr(pdf)), kFalse);
}

TEST_P(PrintSystemTest, NumbersWithoutSubCommandGetNoAnswer) {
    for (unsigned number : {0u, 8u, 12u, 25u, 37u, 98u, 100u, 65535u}) {
        ExpectNoAnswer(kPrint, U16(number));
    }
    ExpectNoAnswer(kPrint, "");
    ExpectNoAnswer(kPrint, Bytes({7}));
}

TEST_P(PrintSystemTest, FixedAnswersOfThisBuild) {
    EXPECT_EQ(Ask(U16(28)), Text("{\"response\": {\"capabilities\": false}}"));
    EXPECT_EQ(Ask(U16(19) + Bytes({1})), kFalse);
    EXPECT_EQ(Ask(U16(13) + U32(1) + U32(2) + U16(1) + U16(0)),
              Text("{\"response\": {\"retCode\": false, \"errCode\": 0}}"));
    EXPECT_EQ(Ask(U16(21)), Text("{\"response\": {\"last_error\": 0}}"));
    EXPECT_EQ(Ask(U16(27) + Str("quorix-default") + U32(0) + U32(3)), kFalse);
    EXPECT_EQ(Ask(U16(22) + U16(1)), kFalse);
    EXPECT_EQ(Ask(U16(99)), kTrue);
}

INSTANTIATE_TEST_SUITE_P(Protocols, PrintSystemTest, ::testing::Values(1));

}  // namespace
}  // namespace print_tests
