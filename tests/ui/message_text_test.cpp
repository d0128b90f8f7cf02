#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "ui/message_text.h"
#include "ui/tray_info.h"

namespace {

TEST(MessageText, EveryLineEndBecomesOneLineFeed) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a\r\nb", "a\nb"},
        {"a\r\n\r\nb", "a\n\nb"},  // a blank line meant as one stays one
        {"a\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\r", "a\n"},
        {"\r\n\r\n", "\n\n"},
        {"\ta => b\r\n", "\ta => b\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::SingleLineBreaks(c.text), c.shown) << c.text;
    }
}

TEST(TrayInfo, TheNoticeGoesToTheLog) {
    testing_support::LogCapture log;
    const wxLogLevel level = wxLog::GetLogLevel();
    wxLog::SetLogLevel(wxLOG_Info);
    wtcShowTrayInfo("Stampa", "Documento stampato", 1);
    EXPECT_TRUE(log.Contains("Stampa: Documento stampato"));
    wxLog::SetLogLevel(level);
}

}  // namespace
