// Entry point of the test binaries of the Windows build: wxBase must be
// initialised before any string conversion or file helper of the toolkit.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        return 2;
    }
    return RUN_ALL_TESTS();
}
