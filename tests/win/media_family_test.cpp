// The media family (8) of the Windows program through real frames: what
// cannot be played answers false, files are read whole into the process's
// sound memory (grown, never shrunk, and never rewritten under a sound that
// was not stopped), and the "@[DISPLAY]:" prefix names the file after it.
// Whether a real sound plays depends on an audio device, which wine may not
// have: no test asks for one. Nor for an answer to an asynchronous sound:
// the service accepts it before it has read a byte.
// winsock2.h brings windows.h, after itself as the socket headers need it.
#include <winsock2.h>

#include <fstream>

#include "protocol/family_session.h"
#include "protocol/media-private.h"
#include "support/temp_dir.h"

namespace protocol_tests {
namespace {

constexpr int kMedia = 8;
constexpr unsigned int kNoDefault = 0x0002;  // SND_NODEFAULT: no stand-in sound
constexpr unsigned int kNoStop = 0x0010;     // SND_NOSTOP
const std::string kNotPlayed = Text("{\"response\": false, \"status\": 0}");

using WindowsMedia = FamilySession;

class Sounds {
  public:
    // A file of size bytes that is no sound (text), its path as the page
    // names it.
    std::string TextFile(const std::string& name, size_t size) {
        const std::string path = folder_.File(name);
        std::ofstream(path, std::ios::binary) << std::string(size, 't');
        return path;
    }

  private:
    testing_support::TempDir folder_;
};

std::string PlaySound(const std::string& name, unsigned int flags) {
    return U16(1) + Str(name) + U32(flags);
}

TEST_P(WindowsMedia, WhatCannotBePlayedAnswersFalse) {
    Sounds sounds;
    const std::string text = sounds.TextFile("leggimi.txt", 64);
    // An empty file too: its empty memory must not read as "stop playing".
    const std::string empty = sounds.TextFile("vuoto.wav", 0);
    for (const std::string& name :
         {std::string("C:\\quorix-nessun-suono.wav"), text, "@[DISPLAY]:" + text, empty}) {
        EXPECT_EQ(Ask(1, kMedia, PlaySound(name, kNoDefault)), kNotPlayed) << name;
    }
    // A name the page marks as memory is still a name, never read as bytes.
    EXPECT_EQ(Ask(2, kMedia, PlaySound("C:\\quorix-nessun-suono.wav", kNoDefault | 0x4)),
              kNotPlayed);
    EXPECT_EQ(Ask(3, kMedia, U16(1) + Str("C:\\x.wav")), kNotPlayed);  // no flags
}

TEST_P(WindowsMedia, FilesFillTheSoundMemoryThatGrowsAndNeverShrinks) {
    Sounds sounds;
    const size_t before = _mediaSoundMemoryCapacity();
    const std::string larger = sounds.TextFile("grande.txt", before + 3000);
    const std::string smaller = sounds.TextFile("piccolo.txt", 10);
    const std::string largest = sounds.TextFile("enorme.txt", before + 5000);

    // The prefix is taken off: the file after it is what the memory holds.
    EXPECT_EQ(Ask(1, kMedia, PlaySound("@[DISPLAY]:" + larger, kNoDefault)), kNotPlayed);
    EXPECT_EQ(_mediaSoundMemoryCapacity(), before + 3000);
    // The same file again and a smaller one: the block is reused as it is.
    EXPECT_EQ(Ask(2, kMedia, PlaySound(larger, kNoDefault)), kNotPlayed);
    EXPECT_EQ(Ask(3, kMedia, PlaySound(smaller, kNoDefault)), kNotPlayed);
    EXPECT_EQ(_mediaSoundMemoryCapacity(), before + 3000);
    // A sound that is not stopped keeps its bytes: a sound the service
    // refuses leaves the memory as it was.
    EXPECT_EQ(Ask(4, kMedia, PlaySound(largest, kNoDefault | kNoStop)), kNotPlayed);
    EXPECT_EQ(_mediaSoundMemoryCapacity(), before + 3000);
    EXPECT_EQ(Ask(5, kMedia, PlaySound(largest, kNoDefault)), kNotPlayed);
    EXPECT_EQ(_mediaSoundMemoryCapacity(), before + 5000);
}

TEST_P(WindowsMedia, FramesNamingNoCommandGetTheUnknownCommandAnswer) {
    ExpectNoAnswer(kMedia, "");
    ExpectNoAnswer(kMedia, Bytes({0}));
    for (const unsigned int command : {0u, 2u}) {
        ExpectNoAnswer(kMedia, U16(command) + Str("x") + U32(0));
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, WindowsMedia, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
