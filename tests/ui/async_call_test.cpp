// Cross-thread UI calls: answers reach the right caller, and closing answers
// every pending call with its cancel value (exit while a question is pending).
#include <gtest/gtest.h>
#include <wx/event.h>

#include <mutex>
#include <thread>
#include <vector>

#include "support/wait.h"
#include "ui/async_call.h"

namespace {

// Stands in for the application: keeps the posted events for the test, which
// plays the main thread.
class FakeApplication : public wxEvtHandler {
  public:
    void QueueEvent(wxEvent* event) override {
        std::lock_guard<std::mutex> guard(mutex);
        events.emplace_back(static_cast<wxThreadEvent*>(event));
    }
    std::vector<std::unique_ptr<wxThreadEvent>> Take() {
        std::lock_guard<std::mutex> guard(mutex);
        return std::move(events);
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(mutex);
        return events.size();
    }
    std::mutex mutex;
    std::vector<std::unique_ptr<wxThreadEvent>> events;
};

class AsyncCallTest : public ::testing::Test {
  protected:
    void SetUp() override { ui::AsyncCalls::Open(); }
    void TearDown() override { ui::AsyncCalls::Open(); }
    FakeApplication app;
    ui::EventDesk desk{&app};
};

TEST_F(AsyncCallTest, TwoThreadsAskingAtOnceEachGetTheirOwnAnswer) {
    int first = 0, second = 0;
    std::thread a([&] { first = desk.MessageBox("first?", "Quorix", 0); });
    std::thread b([&] { second = desk.MessageBox("second?", "Quorix", 0); });
    ASSERT_TRUE(testing_support::Eventually([&] { return app.Count() == 2; }));
    for (auto& event : app.Take()) {
        ASSERT_EQ(event->GetId(), ui::EVT_MESSAGE_BOX);
        ui::AsyncCallInfo::Properties request;
        ASSERT_TRUE(ui::AsyncCalls::TakeRequest(event->GetExtraLong(), request));
        const wxString message = ui::GetProperty<wxString>(request, "message", "");
        ui::AsyncCalls::Finish(event->GetExtraLong(),
                               message == "first?" ? ui::kDeskYes : ui::kDeskNo, wxString());
    }
    a.join();
    b.join();
    EXPECT_EQ(first, ui::kDeskYes);
    EXPECT_EQ(second, ui::kDeskNo);
}

TEST_F(AsyncCallTest, ClosingAnswersPendingCallsAndLateHandlersFindNothing) {
    int box = 0, clip = -1;
    wxString text = "unchanged";
    std::thread a([&] { box = desk.MessageBox("still there?", "Quorix", 0); });
    std::thread b([&] { clip = desk.Clipboard(ui::kClipboardRead, wxString(), text); });
    ASSERT_TRUE(testing_support::Eventually([&] { return app.Count() == 2; }));
    ui::AsyncCalls::CloseAll();  // the program is ending
    a.join();
    b.join();
    EXPECT_EQ(box, ui::kDeskCancel);
    EXPECT_EQ(clip, 0);
    EXPECT_EQ(text, "");
    // The main thread gets to the events only now: the calls are gone.
    for (auto& event : app.Take()) {
        ui::AsyncCallInfo::Properties request;
        EXPECT_FALSE(ui::AsyncCalls::TakeRequest(event->GetExtraLong(), request));
        ui::AsyncCalls::Finish(event->GetExtraLong(), ui::kDeskYes, "late");
    }
    // And new calls are answered at once without posting anything.
    EXPECT_EQ(desk.MessageBox("after close", "Quorix", 0), ui::kDeskCancel);
    EXPECT_EQ(app.Count(), 0u);
    EXPECT_EQ(ui::AsyncCalls::PendingCount(), 0u);
}

TEST_F(AsyncCallTest, WithoutAnInstalledDeskEverythingIsCancelled) {
    ui::SetDesk(nullptr);
    EXPECT_EQ(wtcPostMessageBox("anyone?", "Quorix", 0), ui::kDeskCancel);
    wxString out;
    EXPECT_EQ(ui::GetDesk()->Clipboard(ui::kClipboardTest, wxString(), out), 0);
}

}  // namespace
