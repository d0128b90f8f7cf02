// Lines logged on the server's threads travel through a queue that only the
// main thread hands to the toolkit's log.
#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <string>
#include <thread>
#include <vector>

#include "logging/relay.h"

namespace {

struct Record {
    wxLogLevel level;
    std::string text;
    wxThreadIdType thread;
    std::string file;
};

// Keeps every record with the thread and place it came from.
class RecordLog : public wxLog {
  public:
    RecordLog() : previous_(wxLog::SetActiveTarget(this)), level_(wxLog::GetLogLevel()) {}
    ~RecordLog() override {
        wxLog::SetActiveTarget(previous_);
        wxLog::SetLogLevel(level_);
    }
    std::vector<Record> records;

    // The records of one thread (other tests' threads may still log).
    std::vector<Record> From(wxThreadIdType thread) const {
        std::vector<Record> found;
        for (const Record& record : records) {
            if (record.thread == thread) {
                found.push_back(record);
            }
        }
        return found;
    }

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override {
        records.push_back(Record{level, text.utf8_string(), info.threadId, info.filename});
    }

  private:
    wxLog* previous_;
    wxLogLevel level_;
};

wxThreadIdType LogOnThread(void (*body)()) {
    wxThreadIdType id = 0;
    std::thread thread([&] {
        id = wxThread::GetCurrentId();
        body();
    });
    thread.join();
    return id;
}

TEST(LogRelay, OtherThreadsLinesWaitForTheMainThreadAndKeepTheirOrigin) {
    RecordLog log;
    logging::FlushQueued();  // lines left by earlier tests (thread ids are reused)
    log.records.clear();
    const wxThreadIdType worker = LogOnThread([] {
        QX_LOG_ERROR("primo %d", 1);
        QX_LOG_WARNING("secondo %s", "due");
        QX_LOG_DEBUG("terzo");
    });
    // The thread ended without reaching the toolkit's log.
    EXPECT_TRUE(log.From(worker).empty());

    logging::FlushQueued();
    const std::vector<Record> records = log.From(worker);
    ASSERT_EQ(records.size(), 3u);
    const Record expected[] = {{wxLOG_Error, "primo 1", worker, __FILE__},
                               {wxLOG_Warning, "secondo due", worker, __FILE__},
                               {wxLOG_Debug, "terzo", worker, __FILE__}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].level, expected[i].level) << i;
        EXPECT_EQ(records[i].text, expected[i].text) << i;
        EXPECT_EQ(records[i].thread, expected[i].thread) << i;
        EXPECT_EQ(records[i].file, expected[i].file) << i;
    }
    logging::FlushQueued();  // each line is handed on once
    EXPECT_EQ(log.From(worker).size(), 3u);
}

TEST(LogRelay, MainThreadLogsAtOnceAndLevelsBelowTheLogLevelAreDropped) {
    RecordLog log;
    logging::FlushQueued();
    log.records.clear();
    wxLog::SetLogLevel(wxLOG_Warning);
    QX_LOG_ERROR("subito");
    const std::vector<Record> main = log.From(wxThread::GetCurrentId());
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0].text, "subito");

    const wxThreadIdType worker = LogOnThread([] {
        QX_LOG_MESSAGE("scartato");
        QX_LOG_DEBUG("scartato");
        QX_LOG_WARNING("tenuto");
    });
    QX_LOG_INFO("scartato");
    logging::FlushQueued();
    const std::vector<Record> kept = log.From(worker);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text, "tenuto");
    EXPECT_EQ(log.From(wxThread::GetCurrentId()).size(), 1u);
}

}  // namespace
