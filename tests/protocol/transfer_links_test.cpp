// Downloads meet what was planted on POSIX disks at their names: symbolic
// links and FIFOs at the part file, a link or a folder at the target.
#include <sys/stat.h>

#include <filesystem>

#include "protocol/fs_fixture.h"
#include "support/files.h"

namespace protocol_tests {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using PlantedTransfer = FsSession;

TEST_P(PlantedTransfer, DownloadNeverFollowsOrReplacesALink) {
    const std::string victim = Put("victim.txt", "intatto");
    // A link planted at the part file's name.
    fs::create_symlink(victim, Path("a.txt.part"));
    EXPECT_EQ(StartDownload(Path("a.txt"), 3, 1), kFalseText);
    EXPECT_EQ(ReadWholeFile(victim), "intatto");
    // A FIFO there must not hang the session.
    ASSERT_EQ(mkfifo(Path("f.txt.part").c_str(), 0600), 0);
    EXPECT_EQ(StartDownload(Path("f.txt"), 3, 1), kFalseText);
    // A link, or a folder, at the target itself is not replaced.
    fs::create_symlink(victim, Path("b.txt"));
    fs::create_directories(Path("c.txt"));
    for (const char* name : {"b.txt", "c.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(StartDownload(Path(name), 3, 1), kTrueText);
        EXPECT_EQ(Block("new"), kFalseText);
        EXPECT_EQ(ReadWholeFile(Path(name) + ".part"), "new");
        EXPECT_EQ(Block("new"), kFalseText);  // the slot was freed
    }
    EXPECT_TRUE(fs::is_symlink(Path("b.txt")));
    EXPECT_TRUE(fs::is_directory(Path("c.txt")));
    EXPECT_EQ(ReadWholeFile(victim), "intatto");
}

INSTANTIATE_TEST_SUITE_P(Protocols, PlantedTransfer, ::testing::Values(0, 1));

}  // namespace
}  // namespace protocol_tests
