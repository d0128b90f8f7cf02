// The client program's end-of-copy notice after block transfers (the
// Windows program gives none).
#include <filesystem>

#include "protocol/fs_fixture.h"

namespace protocol_tests {
namespace {

namespace fs = std::filesystem;
using NoticedTransfer = FsSession;

TEST_P(NoticedTransfer, EndOfCopyNoticeGetsAnAwkwardPathAsOneArgument) {
    home.InstallClientProgram();
    home.env.Set("SARNELO_RUVENA", "on");
    const std::string marker = home.root.File("injected");
    const std::string path =
        Path("with space 'q' \"dq\" a;b $(touch " + marker + ") `touch " + marker + "`\nline.txt");
    fs::create_directories(fs::path(path).parent_path());  // the marker's "/" make folders
    ASSERT_EQ(StartDownload(path, 6, 2), kTrueText);
    ASSERT_EQ(Block("abc"), kTrueText);
    EXPECT_FALSE(fs::exists(home.Output("tarvo")));
    ASSERT_EQ(Block("def"), kTrueText);
    // The notice has run by the time the last block is answered.
    EXPECT_TRUE(fs::exists(home.Output("tarvo")));
    EXPECT_EQ(home.WaitForArgs("tarvo"), (std::vector<std::string>{"-cmd", "endcopy," + path}));
    fs::remove(home.Output("tarvo"));

    ASSERT_EQ(Fs(2, Str(path) + U16(4)), UploadAnswer(1, 6, 2));
    EXPECT_EQ(Fs(3, U16(1) + U16(1)), "abcd");
    EXPECT_FALSE(fs::exists(home.Output("tarvo")));
    EXPECT_EQ(Fs(3, U16(1) + U16(2)), "ef");
    EXPECT_EQ(home.WaitForArgs("tarvo"), (std::vector<std::string>{"-cmd", "endcopy," + path}));
    EXPECT_FALSE(fs::exists(marker));

    // Switched off: nothing runs.
    fs::remove(home.Output("tarvo"));
    home.env.Set("SARNELO_RUVENA", "off");
    ASSERT_EQ(Download(Path("quiet.txt"), "x", 1).back(), kTrueText);
    EXPECT_FALSE(fs::exists(home.Output("tarvo")));
}

INSTANTIATE_TEST_SUITE_P(Protocols, NoticedTransfer, ::testing::Values(0, 1));

}  // namespace
}  // namespace protocol_tests
