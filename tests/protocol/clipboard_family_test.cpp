// The clipboard family through real frames, with a scripted desk in place of
// the user-interface thread: the three commands, both session encodings with
// non-ASCII text, a clipboard that cannot be opened, reading failures.
#include <mutex>
#include <vector>

#include "protocol/family_session.h"
#include "support/ctype_locale.h"

namespace protocol_tests {
namespace {

constexpr int kClipboard = 6;
constexpr int kInfo = 111;
const std::string kTrue = Text("{\"response\": true}");
const std::string kFalse = Text("{\"response\": false}");

using ClipboardFamily = FamilySession;

TEST_P(ClipboardFamily, AnEmptyClipboardThenSetReadAndTested) {
    EXPECT_EQ(Ask(1, kClipboard, U16(3)), kFalse);
    EXPECT_EQ(Ask(2, kClipboard, U16(1)), Text("{\"retCode\": false}"));
    EXPECT_EQ(Ask(3, kClipboard, U16(2) + Str("hello")), kTrue);
    EXPECT_EQ(desk->ClipboardContent(), "hello");
    EXPECT_EQ(Ask(4, kClipboard, U16(3)), kTrue);
    EXPECT_EQ(Ask(5, kClipboard, U16(1)), Text("{\"retCode\": true, \"text\": \"hello\"}"));
    // Quotes, backslashes and line ends come back escaped.
    desk->PutClipboard(wxString::FromUTF8("a\"b\\c\r\nd\te"));
    EXPECT_EQ(Ask(6, kClipboard, U16(1)),
              Text("{\"retCode\": true, \"text\": \"a\\\"b\\\\c\\r\\nd\\te\"}"));
    // An empty string field sets the empty text, which is still text.
    EXPECT_EQ(Ask(7, kClipboard, U16(2) + U16(0)), kTrue);
    EXPECT_EQ(Ask(8, kClipboard, U16(1)), Text("{\"retCode\": true, \"text\": \"\"}"));
}

TEST_P(ClipboardFamily, NonAsciiTextInBothSessionEncodings) {
    testing_support::ScopedCtypeLocale latin1;
    if (!latin1.SetLatin1()) {
        GTEST_SKIP() << "no ISO-8859-1 locale on this machine";
    }
    const wxString caffe = wxString::FromUTF8("Caff\xC3\xA8 \xE2\x82\xAC 5");  // "Caffè € 5"
    // Code page 0: the local encoding, ISO-8859-1 here (no euro sign in it).
    EXPECT_EQ(Ask(1, kClipboard, U16(2) + Str("Caff\xE8 5")), kTrue);
    EXPECT_EQ(desk->ClipboardContent(), wxString::FromUTF8("Caff\xC3\xA8 5"));
    // UTF-8 bytes under code page 0 are two Latin-1 characters each.
    EXPECT_EQ(Ask(2, kClipboard, U16(2) + Str("\xC3\xA8")), kTrue);
    EXPECT_EQ(desk->ClipboardContent(), wxString::FromUTF8("\xC3\x83\xC2\xA8"));

    ASSERT_EQ(Ask(3, kInfo, U16(0) + Str("UTF8")), kTrue);
    EXPECT_EQ(Ask(4, kClipboard, U16(2) + Str("Caff\xC3\xA8 \xE2\x82\xAC 5")), kTrue);
    EXPECT_EQ(desk->ClipboardContent(), caffe);
    // Latin-1 bytes are no UTF-8: the text is read as empty.
    EXPECT_EQ(Ask(5, kClipboard, U16(2) + Str("Caff\xE8")), kTrue);
    EXPECT_EQ(desk->ClipboardContent(), "");

    // The text read is always answered in UTF-8, whatever the session's encoding.
    desk->PutClipboard(caffe);
    const std::string answer =
        Text("{\"retCode\": true, \"text\": \"Caff\xC3\xA8 \xE2\x82\xAC 5\"}");
    EXPECT_EQ(Ask(6, kClipboard, U16(1)), answer);
    ASSERT_EQ(Ask(7, kInfo, U16(0) + Str("ansi")), kTrue);
    EXPECT_EQ(Ask(8, kClipboard, U16(1)), answer);
}

TEST_P(ClipboardFamily, AClipboardThatCannotBeOpenedAnswersFalse) {
    desk->PutClipboard("kept");
    desk->SetClipboardOpens(false);
    EXPECT_EQ(Ask(1, kClipboard, U16(1)), Text("{\"retCode\": false}"));
    EXPECT_EQ(Ask(2, kClipboard, U16(2) + Str("new")), kFalse);
    EXPECT_EQ(Ask(3, kClipboard, U16(3)), kFalse);
    EXPECT_EQ(desk->ClipboardCalls(), (std::vector<unsigned short>{1, 2, 3}));
}

TEST_P(ClipboardFamily, UnreadableFramesNeverReachTheClipboard) {
    desk->PutClipboard("kept");
    EXPECT_EQ(Ask(1, kClipboard, U16(2)), kFalse);                   // no text
    EXPECT_EQ(Ask(2, kClipboard, U16(2) + Bytes({0})), kFalse);      // half a prefix
    EXPECT_EQ(Ask(3, kClipboard, U16(2) + U16(9) + "abc"), kFalse);  // prefix too long
    ExpectNoAnswer(kClipboard, "");                                  // no command
    ExpectNoAnswer(kClipboard, Bytes({0}));                          // half a command
    ExpectNoAnswer(kClipboard, U16(0));
    ExpectNoAnswer(kClipboard, U16(4) + Str("x"));
    EXPECT_EQ(desk->ClipboardContent(), "kept");
    EXPECT_TRUE(desk->ClipboardCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, ClipboardFamily, ::testing::Values(0, 1),
                         [](const auto& p) { return "protocol" + std::to_string(p.param); });

}  // namespace
}  // namespace protocol_tests
