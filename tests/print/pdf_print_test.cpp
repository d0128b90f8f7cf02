// The lpr arguments of a PDF print and the background print's notices and
// file removal.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "print/pdf_print.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace print_tests {
namespace {

using Args = std::vector<std::string>;

TEST(PdfPrint, ArgumentsInTheirOrder) {
    struct Case {
        const char* what;
        std::string file, printer, range;
        int copies, landscape;
        bool fit;
        int duplex;
        Args args;
    } cases[] = {
        {"every option",
         "/tmp/doc.pdf",
         "ufficio",
         "1-3",
         2,
         0,
         true,
         1,
         {"lpr", "-P", "ufficio", "-o", "page-ranges=1-3", "-#", "2", "-o", "fit-to-page", "-o",
          "sides=two-sided-short-edge", "/tmp/doc.pdf"}},
        {"copies 0 pass as they are, no range",
         "/tmp/a.pdf",
         "p",
         "",
         0,
         0,
         false,
         0,
         {"lpr", "-P", "p", "-#", "0", "/tmp/a.pdf"}},
        {"landscape -1 and duplex 3",
         "/tmp/a.pdf",
         "p",
         "",
         1,
         -1,
         false,
         3,
         {"lpr", "-P", "p", "-#", "1", "-o", "landscape", "-o", "sides=two-sided-long-edge",
          "/tmp/a.pdf"}},
        {"page values stay single arguments",
         "-x.pdf",
         "p; touch /tmp/owned",
         "1;id",
         1,
         0,
         false,
         2,
         {"lpr", "-P", "p; touch /tmp/owned", "-o", "page-ranges=1;id", "-#", "1", "-o",
          "sides=two-sided-short-edge", "./-x.pdf"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print::PdfPrintArguments(c.file, c.printer, c.range, c.copies, c.landscape, c.fit,
                                           c.duplex),
                  c.args)
            << c.what;
    }
}

TEST(PdfPrint, BackgroundPrintNotifiesAndRemovesTheFileEvenOnFailure) {
    testing_support::TempDir dir;
    const std::string file = dir.Write("scaricato.pdf", "%PDF-1.4\n");
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> notices;
    auto thread = std::make_unique<print::PrintThread>(
        "stampante-che-non-esiste", file, "", "", -1, 1, 0, true, 0, 0,
        [&](const std::string& title, const std::string& text, int icon) {
            std::lock_guard<std::mutex> guard(mutex);
            EXPECT_EQ(title, "Quorix");
            notices.emplace_back(text, icon);
        });
    thread->removeFile = true;
    ASSERT_TRUE(print::PrintThread::Start(std::move(thread)));
    ASSERT_TRUE(testing_support::Eventually([&] { return !std::filesystem::exists(file); }));
    std::lock_guard<std::mutex> guard(mutex);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].first,
              "Stampa in corso su 'stampante-che-non-esiste' del documento '" + file + "'");
    EXPECT_EQ(notices[0].second, print::kNoticeInformation);
    EXPECT_EQ(notices[1].first, "Errore durante la stampa di '" + file + "'");
    EXPECT_EQ(notices[1].second, print::kNoticeError);
}

}  // namespace
}  // namespace print_tests
