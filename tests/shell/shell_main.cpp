// Entry point of the desktop shell's tests: the toolkit with its GUI part on
// the X display that scripts/test.sh provides. Without a display the tests
// skip themselves (ShellTest).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/image.h>
#include <wx/init.h>

#include <csignal>
#include <cstdlib>

#include "http/libraries.h"

namespace {

// A failed check of the toolkit fails the test instead of opening a box
// that nobody closes.
void FailOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << function << ": " << condition << " " << message;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    const bool gui = display != nullptr && *display != '\0';
    if (gui) {
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
            return 2;
        }
        wxImage::AddHandler(new wxPNGHandler);
    } else if (!wxInitialize()) {
        return 2;
    }
    wxSetAssertHandler(FailOnAssert);
    http::InitializeLibraries();
    const int result = RUN_ALL_TESTS();
    if (gui) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    } else {
        wxUninitialize();
    }
    return result;
}
