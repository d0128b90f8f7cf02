// The one guarded MIME-types database: types by extension for the server's
// files, print commands for the shell family, from many threads at once.
#include "http/mime_types.h"

#include <gtest/gtest.h>
#include <wx/mimetype.h>

#include <thread>
#include <vector>

namespace http_tests {
namespace {

// A type only this test defines, with a print command and no open command.
void AddTestType() {
    static const wxFileTypeInfo types[] = {
        wxFileTypeInfo("application/x-quorix-prova", "", "stampa-prova %s", "Prova", "quorixprova",
                       wxNullPtr),
        wxFileTypeInfo(),
    };
    wxTheMimeTypesManager->AddFallbacks(types);
}

TEST(MimeTypesTest, TypeOfAFileFollowsItsExtension) {
    AddTestType();
    struct Case {
        const char* path;
        const char* fallback;
        const char* type;
    } cases[] = {
        {"page.html", "text/plain", "text/html"},
        {"/cartella.con.punti/foglio.css", "text/plain", "text/css"},
        {"nota.quorixprova", "text/plain", "application/x-quorix-prova"},
        {"senza-estensione", "text/plain", "text/plain"},
        {"archivio.quorixsconosciuto", "text/plain", "text/plain"},
        {"archivio.quorixsconosciuto", "application/octet-stream", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(http::MimeTypes::Shared().TypeOf(c.path, c.fallback), c.type) << c.path;
    }
}

TEST(MimeTypesTest, PrintCommandNamesWhatIsMissing) {
    AddTestType();
    wxString command;
    EXPECT_EQ(http::MimeTypes::Shared().PrintCommand("doc.quorixprova", "FILE", &command),
              http::MimeTypes::Command::kFound);
    EXPECT_TRUE(command.StartsWith("stampa-prova ")) << command;
    EXPECT_TRUE(command.Contains("FILE")) << command;
    for (const char* unknown : {"senza-estensione", "doc.quorixsconosciuto"}) {
        wxString none;
        EXPECT_EQ(http::MimeTypes::Shared().PrintCommand(unknown, "FILE", &none),
                  http::MimeTypes::Command::kUnknownType)
            << unknown;
    }
}

// The server's connection threads and the shell family's workers look types
// up at the same time; each must get the same answer as alone.
TEST(MimeTypesTest, ConcurrentLookupsAgree) {
    AddTestType();
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                wxString command;
                const bool ok =
                    t % 2 == 0
                        ? http::MimeTypes::Shared().TypeOf("page.html") == "text/html"
                        : http::MimeTypes::Shared().PrintCommand("a.quorixprova", "F", &command) ==
                              http::MimeTypes::Command::kFound;
                wrong[t] += ok ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
}

}  // namespace
}  // namespace http_tests
