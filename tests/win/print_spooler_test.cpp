// Printing through the Windows spooler, run under wine against the private
// print scheduler (wine hands the spooler's printers to it): the printer
// list with its default, binding, and a raw job whose bytes reach the
// queue's device unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include "json/json.h"
#include "print/printer.h"
#include "print/printer_info.h"
#include "support/files.h"
#include "support/wait.h"

namespace {

// The default queue of the scheduler and the file its device writes
// (the "cups" fixture's environment).
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A Linux path as this program opens it (wine's drive Z: is the root).
std::string UnixPath(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return "Z:" + path;
}

TEST(WinSpooler, ListsTheQueuesWithTheDefaultOne) {
    const std::string queue = Env("QUORIX_TEST_PRINTER");
    ASSERT_FALSE(queue.empty());
    EXPECT_EQ(print::getDefaultPrinter(), queue);
    util::JsonValue list;
    ASSERT_EQ(util::JsonReader::Parse(wxString::FromUTF8(print::quorixEnumPrinters()), list, false),
              0);
    int defaults = 0;
    bool listed = false;
    for (size_t i = 0; i < list.Size(); ++i) {
        defaults += list.Item(i)["default"].AsInt();
        listed = listed || list.Item(i)["printer"].AsString() == wxString::FromUTF8(queue);
    }
    EXPECT_TRUE(listed) << print::quorixEnumPrinters();
    EXPECT_EQ(defaults, 1) << print::quorixEnumPrinters();
    // The description of one printer and its status (idle: no flag).
    const std::optional<print::PrinterInfo> info = print::getPrinterInfo(queue.c_str());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->name, queue);
    EXPECT_EQ(info->is_default, 1);
    EXPECT_EQ(print::getPrinterStatus(queue.c_str()), 0u);
    EXPECT_EQ(print::getPrinterStatus("nessuna-coda"), print::kStatusUnknownPrinter);
    EXPECT_FALSE(print::getPrinterInfo("nessuna-coda").has_value());
}

TEST(WinSpooler, UnknownPrinterIsNotBoundAndLeavesItsError) {
    std::atomic<int> lastError{0};
    print::Printer printer(lastError);
    EXPECT_FALSE(printer.populatePrinterInfo("nessuna-coda"));
    EXPECT_NE(lastError.load(), 0);
    EXPECT_TRUE(printer.GetName().empty());
}

TEST(WinSpooler, RawJobReachesTheQueueUnchanged) {
    const std::string queue = Env("QUORIX_TEST_PRINTER");
    const std::string device = UnixPath(Env("QUORIX_TEST_PRINTER_OUTPUT"));
    std::atomic<int> lastError{0};
    print::Printer printer(lastError);
    // No name: the default destination.
    ASSERT_TRUE(printer.populatePrinterInfo(nullptr));
    EXPECT_EQ(printer.GetName(), queue);
    std::unique_ptr<print::Job> job = printer.OpenPrinter_(true, false);
    ASSERT_NE(job, nullptr);
    // Every byte value, and lines with their movements.
    std::string expected;
    for (int i = 0; i < 256; ++i) {
        expected.push_back(static_cast<char>(i));
    }
    unsigned written = 0;
    ASSERT_EQ(
        job->WriteOnPrinter(expected.data(), static_cast<unsigned>(expected.size()), &written), 1);
    ASSERT_EQ(job->DoPrint(1, "riga", 4), 1);
    ASSERT_EQ(job->DoPrint(10000, "fine", 4), 1);
    expected += "riga\r\nfine\r\f";
    const std::string spool = job->GetPath();
    std::string error;
    EXPECT_GT(job->ClosePrinter(0, &error), 0) << error;
    // The spool file goes once it was handed over.
    EXPECT_TRUE(testing_support::ReadWholeFile(spool).empty());
    std::string received;
    EXPECT_TRUE(testing_support::Eventually(
        [&] {
            received = testing_support::ReadWholeFile(device);
            return received.size() >= expected.size();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(received, expected);
}

}  // namespace
