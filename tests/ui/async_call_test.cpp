// Cross-thread UI calls: answers reach the right caller with their typed
// request, closing answers every pending call with its cancel value (exit
// while a question is pending), and a caller that stops wanting its call
// withdraws it.
#include <gtest/gtest.h>
#include <wx/event.h>

#include <atomic>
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

int Ask(ui::EventDesk& desk, const wxString& message, std::function<bool()> stillWanted = nullptr) {
    wtc::MessageBoxRequest request;
    request.message = message;
    request.stillWanted = std::move(stillWanted);
    return desk.MessageBox(request);
}

class AsyncCallTest : public ::testing::Test {
  protected:
    FakeApplication app;
    ui::EventDesk desk{&app};
};

TEST_F(AsyncCallTest, TwoThreadsAskingAtOnceEachGetTheirOwnAnswer) {
    int first = 0, second = 0;
    std::thread a([&] { first = Ask(desk, "first?"); });
    std::thread b([&] { second = Ask(desk, "second?"); });
    ASSERT_TRUE(testing_support::Eventually([&] { return app.Count() == 2; }));
    for (auto& event : app.Take()) {
        ASSERT_EQ(event->GetId(), ui::EVT_MESSAGE_BOX);
        std::shared_ptr<const ui::DeskRequest> request;
        ASSERT_TRUE(desk.Calls().TakeRequest(event->GetExtraLong(), request));
        const wxString message = std::get<wtc::MessageBoxRequest>(*request).message;
        desk.Calls().Finish(event->GetExtraLong(),
                            message == "first?" ? wtc::kDeskYes : wtc::kDeskNo, wxString());
    }
    a.join();
    b.join();
    EXPECT_EQ(first, wtc::kDeskYes);
    EXPECT_EQ(second, wtc::kDeskNo);
}

TEST_F(AsyncCallTest, ClosingAnswersPendingCallsAndLateHandlersFindNothing) {
    int box = 0, clip = -1;
    wxString text = "unchanged";
    std::thread a([&] { box = Ask(desk, "still there?"); });
    std::thread b([&] { clip = desk.Clipboard({wtc::kClipboardRead, wxString()}, text); });
    ASSERT_TRUE(testing_support::Eventually([&] { return app.Count() == 2; }));
    desk.Calls().CloseAll();  // the program is ending
    a.join();
    b.join();
    EXPECT_EQ(box, wtc::kDeskCancel);
    EXPECT_EQ(clip, 0);
    EXPECT_EQ(text, "");
    // The main thread gets to the events only now: the calls are gone.
    for (auto& event : app.Take()) {
        std::shared_ptr<const ui::DeskRequest> request;
        EXPECT_FALSE(desk.Calls().TakeRequest(event->GetExtraLong(), request));
        desk.Calls().Finish(event->GetExtraLong(), wtc::kDeskYes, "late");
    }
    // And new calls are answered at once without posting anything.
    EXPECT_EQ(Ask(desk, "after close"), wtc::kDeskCancel);
    EXPECT_EQ(app.Count(), 0u);
    EXPECT_EQ(desk.Calls().PendingCount(), 0u);
}

TEST_F(AsyncCallTest, ACallerThatGivesUpWithdrawsItsCallAndALateYesIsLost) {
    std::atomic<bool> wanted{true};
    int answer = 0;
    std::thread asker([&] { answer = Ask(desk, "allow?", [&] { return wanted.load(); }); });
    ASSERT_TRUE(testing_support::Eventually([&] { return app.Count() == 1; }));
    const long id = app.Take().front()->GetExtraLong();
    EXPECT_TRUE(desk.Calls().IsPending(id));
    wanted = false;  // the page has gone
    asker.join();
    EXPECT_EQ(answer, wtc::kDeskCancel);
    EXPECT_FALSE(desk.Calls().IsPending(id)) << "the main thread closes its dialog on this";
    desk.Calls().Finish(id, wtc::kDeskYes, wxString());  // the user's late click
    EXPECT_EQ(desk.Calls().PendingCount(), 0u);
}

TEST_F(AsyncCallTest, TheCancellingDeskAnswersEverythingAsCancelled) {
    wtc::CancellingDesk cancelling;
    EXPECT_EQ(wtcPostMessageBox(cancelling, "anyone?", "Quorix", 0), wtc::kDeskCancel);
    wxString out;
    EXPECT_EQ(cancelling.Clipboard({wtc::kClipboardTest, wxString()}, out), 0);
}

}  // namespace
