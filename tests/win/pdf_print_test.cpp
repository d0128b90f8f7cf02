// PDF printing on Windows: the file and the printer handed to the "printto"
// verb of the viewer registered for the type (a stand-in here), its exit
// status as the outcome, and the background print's notices.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "print/pdf_print.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "win/shell_handler.h"

namespace win_tests {
namespace {

int Print(const std::string& file, const std::string& printer) {
    // The options the verb cannot carry change nothing.
    return print::pdfPrint(file.c_str(), "segreta", printer.c_str(), "1-2", 9, 3, 1, true, 1, 2);
}

TEST(WindowsPdfPrint, TheRegisteredViewerGetsTheFileAndThePrinterAndItsStatusCounts) {
    ShellHandler viewer(".pdf", "printto", "\"%1\" %*");
    testing_support::TempDir dir;
    const std::string pdf = std::string("%PDF-1.4\n\xE2\xE3\xCF\xD3\n", 15);
    const std::string file = dir.Write("fattura 12.pdf", pdf);

    EXPECT_EQ(Print(file, "Ufficio 2 (colori)"), 0);
    const std::string arguments = viewer.TakeArguments();
    const size_t line = arguments.find('\n');
    ASSERT_NE(line, std::string::npos) << arguments;
    EXPECT_EQ(arguments.substr(line + 1), "Ufficio 2 (colori)\n");
    EXPECT_NE(arguments.substr(0, line).find("fattura 12.pdf"), std::string::npos) << arguments;
    EXPECT_EQ(viewer.TakeCopy(), pdf);

    // A viewer that fails is a failed print.
    viewer.SetStatus(3);
    EXPECT_EQ(Print(file, "Ufficio 2"), 3);
    EXPECT_FALSE(viewer.TakeArguments().empty());
    viewer.SetStatus(0);

    // A quote would end the printer's argument on the viewer's command line
    // and let the page add others: such a name is refused before the shell.
    EXPECT_NE(Print(file, "Ufficio\" \"/altro"), 0);
    EXPECT_NE(Print(file, ""), 0);
    EXPECT_FALSE(viewer.Ran());
    // No viewer for the type; a file that is not there.
    EXPECT_NE(Print(dir.Write("fattura.qxz", pdf), "Ufficio 2"), 0);
    EXPECT_NE(Print(dir.File("mancante.pdf"), "Ufficio 2"), 0);
    EXPECT_FALSE(viewer.Ran());
}

TEST(WindowsPdfPrint, BackgroundPrintReportsAFailedViewerAndRemovesTheFile) {
    ShellHandler viewer(".pdf", "printto", "\"%1\" %*");
    viewer.SetStatus(1);
    testing_support::TempDir dir;
    const std::string file = dir.Write("scaricato.pdf", "%PDF-1.4\n");
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> notices;
    auto thread = std::make_unique<print::PrintThread>(
        "Ufficio", file, "", "", 7, 1, 0, true, 0, 0,
        [&](const std::string& title, const std::string& text, int icon) {
            std::lock_guard<std::mutex> guard(mutex);
            EXPECT_EQ(title, "Quorix");
            notices.emplace_back(text, icon);
        });
    thread->removeFile = true;
    ASSERT_TRUE(print::PrintThread::Start(std::move(thread)));
    ASSERT_TRUE(testing_support::Eventually([&] { return !std::filesystem::exists(file); }));
    EXPECT_FALSE(viewer.TakeArguments().empty());
    std::lock_guard<std::mutex> guard(mutex);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].first, "Stampa in corso su 'Ufficio' del documento '" + file + "'");
    EXPECT_EQ(notices[0].second, print::kNoticeInformation);
    EXPECT_EQ(notices[1].first, "Errore durante la stampa di '" + file + "'");
    EXPECT_EQ(notices[1].second, print::kNoticeError);
}

}  // namespace
}  // namespace win_tests
