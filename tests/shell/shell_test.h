// What the desktop shell's tests share: skipping without an X display, and
// running the toolkit's events while a test waits.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>

#include <functional>

namespace shell_tests {

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (wxTheApp == nullptr) {
            GTEST_SKIP() << "no X display (scripts/test.sh starts Xvfb)";
        }
    }
};

// Runs the toolkit's pending events until pred holds (true) or the wait
// limit passes (false).
bool PumpUntil(const std::function<bool()>& pred);

}  // namespace shell_tests
