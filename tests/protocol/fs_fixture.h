// A session of the file system family (2) on a desktop home of its own (its
// TMPDIR, HOME and client program stub), with helpers for its commands. The
// desktop home and the disk helpers are per platform: nix-fs_fixture.cpp and
// tests/win/win-fs_fixture.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "json/json.h"
#include "protocol/exec_fixture.h"
#include "protocol/family_session.h"

namespace protocol_tests {

inline constexpr int kFs = 2;

// Constructed before the agent, gone after it: the agent's threads never see
// the environment change.
struct FsHome {
    FsHome();
    exec_tests::DesktopHome home;
};

class FsSession : protected FsHome, public FamilySession {
  protected:
    // One command of the family and its answer block.
    std::string Fs(unsigned short command, const std::string& fields) {
        return Ask(nextId_++, kFs, U16(command) + fields);
    }
    std::string FsOn(testing_support::TestClient& on, unsigned short command,
                     const std::string& fields) {
        return AskOn(on, nextId_++, kFs, U16(command) + fields);
    }
    // A text answer (without its zero) read as JSON.
    static util::JsonValue Parsed(const std::string& answer);
    // A path inside the test's own folder ("w/" itself for the empty name).
    std::string Path(const std::string& name) const { return home.root.File("w/" + name); }
    // Writes a file (and its folder) inside the test's folder; returns its path.
    std::string Put(const std::string& name, const std::string& bytes) const;

    // Download commands: COPY SERVER2CLIENT and COPY SERVER BLOCK.
    std::string StartDownload(const std::string& target, unsigned int size, unsigned int blocks) {
        return Fs(4, Str(target) + U32(size) + U16(blocks));
    }
    std::string Block(const std::string& bytes) {
        return Fs(5, U16(static_cast<unsigned int>(bytes.size())) + bytes);
    }
    // Sends a whole file in blocks of blockSize; the answer of each block.
    std::vector<std::string> Download(const std::string& target, const std::string& bytes,
                                      size_t blockSize);
    // Pulls every block of an upload started with blockSize; "" on a failure.
    std::string Upload(const std::string& path, unsigned short blockSize);

    int nextId_ = 1;
};

// A folder where writing stops early: a small tmpfs where mounting is
// allowed, otherwise a file size limit on this whole process (the agent runs
// in it) with SIGXFSZ ignored, so that writes fail with EFBIG. Never ready on
// Windows.
class SmallDisk {
  public:
    SmallDisk(const std::string& folder, size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Ready() const { return mounted_ || limited_; }

  private:
    struct Saved;  // what the limit replaced
    std::string folder_;
    bool mounted_ = false;
    bool limited_ = false;
    std::unique_ptr<Saved> saved_;
};

extern const std::string kTrueText;
extern const std::string kFalseText;

// Whether this process has path open.
bool ProcessHolds(const std::string& path);
// The SHA-256 of the bytes, in hexadecimal.
std::string Sha256(const std::string& bytes);
// The bytes the test web server sends for /file?size=n: i % 251 for each
// position i.
std::string PatternBytes(size_t size);
// The answer to an upload's start: its file id, size and block count.
std::string UploadAnswer(int fileId, unsigned int size, unsigned int blocks);

}  // namespace protocol_tests
