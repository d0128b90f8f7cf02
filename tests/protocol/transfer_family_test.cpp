// Block transfers through the page: uploads (any order, repeats, the last
// block ending them), downloads into the part file and its rename, CLOSE
// FILE, slots of one session out of reach of another and released with the
// WebSocket, a full disk, and 50 MB both ways.
#include <algorithm>
#include <filesystem>

#include "protocol/fs_fixture.h"
#include "support/files.h"
#include "support/wait.h"

namespace protocol_tests {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using BlockTransfer = FsSession;

const std::string kZeroUpload = UploadAnswer(0, 0, 0);

TEST_P(BlockTransfer, UploadBlockSizes) {
    struct Case {
        size_t size;
        std::string blockField;  // as sent: none means the default 8000
        unsigned int blocks;
        std::vector<size_t> blockLengths;
    };
    const Case cases[] = {
        {20000, U16(8000), 3, {8000, 8000, 4000}},
        {16000, U16(8000), 2, {8000, 8000}},
        {20000, "", 3, {8000, 8000, 4000}},
        {1, U16(65535), 1, {1}},
        {0, U16(8000), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string bytes = PatternBytes(c.size);
        const std::string path = Put("up.bin", bytes);
        ASSERT_EQ(Fs(2, Str(path) + c.blockField),
                  UploadAnswer(1, static_cast<unsigned int>(c.size), c.blocks));
        size_t offset = 0;
        for (size_t block = 1; block <= c.blockLengths.size(); ++block) {
            EXPECT_EQ(Fs(3, U16(1) + U16(static_cast<unsigned int>(block))),
                      bytes.substr(offset, c.blockLengths[block - 1]));
            offset += c.blockLengths[block - 1];
        }
        // Past the last block (and, for the empty file, every block).
        EXPECT_EQ(Fs(3, U16(1) + U16(c.blocks + 1)), "");
        EXPECT_EQ(Fs(3, U16(1) + U16(c.blocks)), "");
        Fs(10, U16(1));
    }
}

TEST_P(BlockTransfer, UploadBlocksInAnyOrderUntilTheLast) {
    const std::string bytes = PatternBytes(20000);
    const std::string path = Put("up.bin", bytes);
    ASSERT_EQ(Fs(2, Str(path) + U16(8000)), UploadAnswer(1, 20000, 3));
    EXPECT_EQ(Fs(3, U16(1) + U16(2)), bytes.substr(8000, 8000));
    EXPECT_EQ(Fs(3, U16(1) + U16(1)), bytes.substr(0, 8000));
    EXPECT_EQ(Fs(3, U16(1) + U16(2)), bytes.substr(8000, 8000));  // a repeat
    EXPECT_EQ(Fs(3, U16(1) + U16(0)), "");                        // no block 0
    // The last block ends the upload: the slot is free after its answer.
    EXPECT_EQ(Fs(3, U16(1) + U16(3)), bytes.substr(16000));
    EXPECT_EQ(Fs(3, U16(1) + U16(1)), "");
    EXPECT_EQ(Fs(10, U16(1)), kFalseText);
    EXPECT_TRUE(fs::exists(path));

    // Asked first, the last block ends it all the same; deleteSource removes
    // the file then.
    ASSERT_EQ(Fs(2, Str(path) + U16(8000) + Bytes({1})), UploadAnswer(1, 20000, 3));
    EXPECT_EQ(Fs(3, U16(1) + U16(3)), bytes.substr(16000));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Fs(3, U16(1) + U16(1)), "");

    // A file that changed under the upload gives a short read: a failure.
    Put("short.bin", bytes);
    ASSERT_EQ(Fs(2, Str(Path("short.bin")) + U16(8000)), UploadAnswer(1, 20000, 3));
    fs::resize_file(Path("short.bin"), 10000);
    EXPECT_EQ(Fs(3, U16(1) + U16(2)), "");
    EXPECT_EQ(Fs(3, U16(1) + U16(3)), "");
    EXPECT_EQ(Fs(3, U16(1) + U16(1)), bytes.substr(0, 8000));
}

TEST_P(BlockTransfer, UploadSlots) {
    const std::string path = Put("up.bin", "abc");
    for (int id = 1; id <= 20; ++id) {
        ASSERT_EQ(Fs(2, Str(path)), UploadAnswer(id, 3, 1));
    }
    EXPECT_EQ(Fs(2, Str(path)), kZeroUpload);  // the 21st
    EXPECT_EQ(Fs(10, U16(5)), kTrueText);
    EXPECT_EQ(Fs(3, U16(5) + U16(1)), "");
    EXPECT_EQ(Fs(2, Str(path)), UploadAnswer(5, 3, 1));
    EXPECT_EQ(Fs(3, U16(20) + U16(1)), "abc");
    for (unsigned int id : {0u, 21u, 0xFFFEu}) {
        EXPECT_EQ(Fs(3, U16(id) + U16(1)), "") << id;
        EXPECT_EQ(Fs(10, U16(id)), kFalseText) << id;
    }
    for (int id = 1; id <= 19; ++id) {
        EXPECT_EQ(Fs(10, U16(static_cast<unsigned int>(id))), kTrueText);
    }
    // Nothing there, a folder, a block size of 0, no path: the zero answer.
    EXPECT_EQ(Fs(2, Str(Path("missing"))), kZeroUpload);
    EXPECT_EQ(Fs(2, Str(Path(""))), kZeroUpload);
    EXPECT_EQ(Fs(2, Str(path) + U16(0)), kZeroUpload);
    EXPECT_EQ(Fs(2, ""), kZeroUpload);
}

TEST_P(BlockTransfer, DownloadIntoThePartFile) {
    const std::string target = Path("down.txt");
    const std::string part = target + ".part";
    // Size 0: the empty target at once.
    EXPECT_EQ(StartDownload(target, 0, 0), kTrueText);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_FALSE(fs::exists(part));
    EXPECT_EQ(Block("x"), kFalseText);  // nothing is running

    // Two blocks: the part file after the first, the target after the second,
    // replacing what was there.
    Put("down.txt", "vecchio contenuto");
    EXPECT_EQ(StartDownload(target, 10, 2), kTrueText);
    EXPECT_EQ(Block("01234"), kTrueText);
    EXPECT_EQ(ReadWholeFile(part), "01234");
    EXPECT_EQ(ReadWholeFile(target), "vecchio contenuto");
    EXPECT_EQ(Block("56789"), kTrueText);
    EXPECT_EQ(ReadWholeFile(target), "0123456789");
    EXPECT_FALSE(fs::exists(part));
    EXPECT_EQ(Block("x"), kFalseText);

    // Windows separators; an empty block counts as a block.
    EXPECT_EQ(StartDownload(Path("win.txt").replace(Path("").size() - 1, 1, "\\"), 3, 2),
              kTrueText);
    EXPECT_EQ(Block(""), kTrueText);
    EXPECT_EQ(Block("abc"), kTrueText);
    EXPECT_EQ(ReadWholeFile(Path("win.txt")), "abc");

    // A new download gives up the running one; its part file stays.
    EXPECT_EQ(StartDownload(Path("first.txt"), 6, 2), kTrueText);
    EXPECT_EQ(Block("abc"), kTrueText);
    EXPECT_EQ(StartDownload(Path("second.txt"), 3, 1), kTrueText);
    EXPECT_EQ(Block("xyz"), kTrueText);
    EXPECT_EQ(ReadWholeFile(Path("first.txt.part")), "abc");
    EXPECT_FALSE(fs::exists(Path("first.txt")));
    EXPECT_EQ(ReadWholeFile(Path("second.txt")), "xyz");

    // Unreadable fields and a folder that is not there.
    EXPECT_EQ(Fs(4, Str(target) + U32(3)), kFalseText);
    EXPECT_EQ(StartDownload(Path("none/x.txt"), 3, 1), kFalseText);
    EXPECT_EQ(Fs(5, U16(9) + "abc"), kFalseText);
}

TEST_P(BlockTransfer, CloseFileOfBothKinds) {
    EXPECT_EQ(StartDownload(Path("d.txt"), 6, 2), kTrueText);
    EXPECT_EQ(Block("abc"), kTrueText);
    EXPECT_EQ(Fs(10, U16(0xFFFF)), kTrueText);
    EXPECT_FALSE(ProcessHolds(Path("d.txt.part")));
    EXPECT_EQ(Block("def"), kFalseText);
    EXPECT_EQ(Fs(10, U16(0xFFFF)), kFalseText);
    EXPECT_EQ(ReadWholeFile(Path("d.txt.part")), "abc");
    EXPECT_FALSE(fs::exists(Path("d.txt")));

    ASSERT_EQ(Fs(2, Str(Put("u.txt", "abc"))), UploadAnswer(1, 3, 1));
    EXPECT_EQ(Fs(10, U16(1)), kTrueText);
    EXPECT_EQ(Fs(3, U16(1) + U16(1)), "");
    EXPECT_EQ(Fs(10, U16(1)), kFalseText);
    EXPECT_EQ(Fs(10, ""), kFalseText);
}

TEST_P(BlockTransfer, AnotherSessionReachesNothing) {
    testing_support::TestClient other;
    ASSERT_TRUE(agent.OpenSession(other, false, GetParam()));
    ASSERT_EQ(Fs(2, Str(Put("u.txt", "segreto"))), UploadAnswer(1, 7, 1));
    ASSERT_EQ(StartDownload(Path("d.txt"), 6, 2), kTrueText);
    EXPECT_EQ(FsOn(other, 3, U16(1) + U16(1)), "");
    EXPECT_EQ(FsOn(other, 10, U16(1)), kFalseText);
    EXPECT_EQ(FsOn(other, 5, U16(3) + "xyz"), kFalseText);
    EXPECT_EQ(FsOn(other, 10, U16(0xFFFF)), kFalseText);
    // Its own slots start at 1 too.
    EXPECT_EQ(FsOn(other, 2, Str(Path("u.txt"))), UploadAnswer(1, 7, 1));
    // Ours are intact.
    EXPECT_EQ(Fs(3, U16(1) + U16(1)), "segreto");
    EXPECT_EQ(Block("abc"), kTrueText);
    EXPECT_EQ(Block("def"), kTrueText);
    EXPECT_EQ(ReadWholeFile(Path("d.txt")), "abcdef");
}

TEST_P(BlockTransfer, ClosingTheTabReleasesTheSlots) {
    ASSERT_EQ(StartDownload(Path("d.txt"), 6, 2), kTrueText);
    ASSERT_EQ(Block("abc"), kTrueText);
    ASSERT_EQ(Fs(2, Str(Put("u.txt", "abc"))), UploadAnswer(1, 3, 1));
    ASSERT_TRUE(ProcessHolds(Path("d.txt.part")));
    client.Close();
    EXPECT_TRUE(testing_support::Eventually([&] { return agent.agent->LiveWorkers() == 0; }));
    EXPECT_FALSE(ProcessHolds(Path("d.txt.part")));
    EXPECT_EQ(ReadWholeFile(Path("d.txt.part")), "abc");
    EXPECT_FALSE(fs::exists(Path("d.txt")));
    // A new session starts with free slots.
    testing_support::TestClient fresh;
    ASSERT_TRUE(agent.OpenSession(fresh, false, GetParam()));
    EXPECT_EQ(FsOn(fresh, 5, U16(3) + "def"), kFalseText);
    EXPECT_EQ(FsOn(fresh, 3, U16(1) + U16(1)), "");
}

TEST_P(BlockTransfer, AFullDiskFailsAndLeavesTheTargetAsItWas) {
    const std::string folder = Path("small");
    SmallDisk disk(folder, 64 * 1024);
    ASSERT_TRUE(disk.Ready());
    const std::string target = folder + "/target.bin";
    Put("small/target.bin", "vecchio");
    const std::string bytes = PatternBytes(200000);
    const std::vector<std::string> answers = Download(target, bytes, 50000);
    EXPECT_EQ(answers.front(), kTrueText);
    EXPECT_EQ(answers.back(), kFalseText);
    EXPECT_NE(std::find(answers.begin() + 1, answers.end(), kTrueText), answers.end())
        << "the first block fits";
    EXPECT_EQ(ReadWholeFile(target), "vecchio");
    EXPECT_EQ(Fs(10, U16(0xFFFF)), kTrueText);  // failed, it can only be discarded
    fs::remove(target + ".part");
}

INSTANTIATE_TEST_SUITE_P(Protocols, BlockTransfer, ::testing::Values(0, 1));

// 50 MB each way, block by block, with the default and the largest block.
using LargeTransfer = FsSession;

TEST_P(LargeTransfer, FiftyMegabytesArriveIntact) {
    std::string bytes = PatternBytes(50 * 1024 * 1024);
    for (size_t i = 0; i < bytes.size(); i += 4093) {
        bytes[i] = static_cast<char>(i / 4093);  // not the server's pattern only
    }
    const std::string digest = Sha256(bytes);
    const std::string source = Put("big.bin", bytes);
    for (const int blockSize : {8000, 65535}) {
        SCOPED_TRACE(blockSize);
        EXPECT_EQ(Sha256(Upload(source, static_cast<unsigned short>(blockSize))), digest);
        const std::string target = Path("copy-" + std::to_string(blockSize) + ".bin");
        const std::vector<std::string> answers =
            Download(target, bytes, static_cast<size_t>(blockSize));
        EXPECT_EQ(std::count(answers.begin(), answers.end(), kTrueText),
                  static_cast<long>(answers.size()));
        EXPECT_EQ(Sha256(ReadWholeFile(target)), digest);
        EXPECT_FALSE(fs::exists(target + ".part"));
        fs::remove(target);
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, LargeTransfer, ::testing::Values(1));

}  // namespace
}  // namespace protocol_tests
