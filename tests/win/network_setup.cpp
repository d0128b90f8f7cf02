// Set-up of the Windows test binaries that use the network libraries: what
// tests/support/test_main.cpp does on Linux once their main has started.
#include <gtest/gtest.h>

#include "http/libraries.h"
#include "portability/socket_ops.h"

namespace {

class NetworkLibraries : public ::testing::Environment {
  public:
    void SetUp() override {
        portability::StartSockets();
        http::InitializeLibraries();
    }
};

// Linked into each binary as a source of its own, so this registration runs.
[[maybe_unused]] ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new NetworkLibraries);

}  // namespace
