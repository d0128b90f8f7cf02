// An observer that keeps every progress report of the client, and the check
// that reports form one transfer's sequence.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "http/client.h"

namespace client_tests {

class ProgressRecorder : public http::client::ProgressObserver {
  public:
    struct Report {
        unsigned short kind = 0;
        unsigned int current = 0, total = 0;
    };

    void OnProgress(unsigned short kind, unsigned int current, unsigned int total) override {
        reports.push_back({kind, current, total});
    }

    // Options that report to this recorder.
    http::client::Options Options() { return {nullptr, this}; }

    // Checks that the reports are one transfer's: a start with startTotal, at
    // least one step whose counts grow to finalCount, each with total, then
    // an end.
    void ExpectTransfer(unsigned int startTotal, unsigned int finalCount,
                        unsigned int total) const {
        ASSERT_GE(reports.size(), 3u);
        const Report& start = reports.front();
        EXPECT_EQ(start.kind, http::client::kProgressStart);
        EXPECT_EQ(start.current, startTotal);
        EXPECT_EQ(start.total, 0u);
        unsigned int previous = 0;
        for (size_t i = 1; i + 1 < reports.size(); ++i) {
            const Report& step = reports[i];
            EXPECT_EQ(step.kind, http::client::kProgressStep) << "report " << i;
            EXPECT_GT(step.current, previous) << "report " << i;
            EXPECT_EQ(step.total, total) << "report " << i;
            previous = step.current;
        }
        EXPECT_EQ(previous, finalCount);
        const Report& end = reports.back();
        EXPECT_EQ(end.kind, http::client::kProgressEnd);
        EXPECT_EQ(end.current, 0u);
        EXPECT_EQ(end.total, 0u);
    }

    std::vector<Report> reports;
};

}  // namespace client_tests
