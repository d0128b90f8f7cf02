// Entry point of every test binary: wxBase must be initialised before any
// thread, string conversion or file helper of the toolkit is used.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <csignal>
#include <thread>

#include "http/libraries.h"

int main(int argc, char** argv) {
    // A peer that goes away must surface as a failed write, not kill the run.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        return 2;
    }
    http::InitializeLibraries();
    // The logger creates its per-thread state lazily behind function-local
    // statics inside the (uninstrumented) toolkit; the thread sanitizer cannot
    // see those guards, so create the state once before test threads log.
    std::thread([] { wxLog::IsEnabled(); }).join();
    return RUN_ALL_TESTS();
}
