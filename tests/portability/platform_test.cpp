// The process helpers and the registry interface, which fails on this system.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

#include "portability/platform.h"
#include "portability/registry.h"

namespace {

using portability::GetCurrentDirectory;
using portability::GetLastError;
using portability::GetUserName;
using portability::Sleep;
using portability::startThread;

std::string CurrentFolder() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) != nullptr ? path : "";
}

TEST(PlatformTest, CurrentDirectoryIsCopiedOnlyWithRoomForItsZero) {
    const std::string expected = CurrentFolder();
    ASSERT_FALSE(expected.empty());
    const auto length = static_cast<unsigned>(expected.size());
    EXPECT_EQ(GetCurrentDirectory(0, nullptr), length);

    std::string buffer(length + 8, 'X');
    EXPECT_EQ(GetCurrentDirectory(length + 4, buffer.data()), length);
    EXPECT_EQ(buffer, expected + std::string(4, '\0') + "XXXX");

    // Exactly the path's length would leave it without its terminating zero.
    buffer.assign(length + 8, 'X');
    EXPECT_EQ(GetCurrentDirectory(length, buffer.data()), length);
    EXPECT_EQ(buffer, std::string(length + 8, 'X'));
}

TEST(PlatformTest, UserNameIsTheEffectiveUsersLogin) {
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const std::string expected = user->pw_name;
    const auto length = static_cast<unsigned>(expected.size());

    std::string buffer(length + 4, 'X');
    unsigned size = length + 2;
    EXPECT_TRUE(GetUserName(buffer.data(), &size));
    EXPECT_EQ(size, length + 2);
    EXPECT_EQ(buffer, expected + std::string(2, '\0') + "XX");

    buffer.assign(length + 4, 'X');
    size = length;
    EXPECT_FALSE(GetUserName(buffer.data(), &size));
    EXPECT_EQ(size, length);
    EXPECT_EQ(buffer, std::string(length + 4, 'X'));
}

TEST(PlatformTest, LastErrorIsErrno) {
    EXPECT_EQ(::access("/no/such/quorix/file", F_OK), -1);
    EXPECT_EQ(GetLastError(), ENOENT);
}

TEST(PlatformTest, StartedThreadRunsWithItsArgumentAndJoins) {
    int value = 41;
    pthread_t thread;
    ASSERT_EQ(startThread(
                  &thread,
                  [](void* argument) -> void* {
                      ++*static_cast<int*>(argument);
                      return argument;
                  },
                  &value),
              0);
    void* returned = nullptr;
    ASSERT_EQ(::pthread_join(thread, &returned), 0);
    EXPECT_EQ(returned, &value);
    EXPECT_EQ(value, 42);
}

TEST(PlatformTest, SleepWaitsAtLeastTheMilliseconds) {
    const auto start = std::chrono::steady_clock::now();
    Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(RegistryTest, EveryOperationFails) {
    using portability::Registry;
    int dummy = 0;
    void* key = &dummy;
    unsigned u = 7;
    char* name = nullptr;
    char text[4] = "";
    const auto failsWithError = [](auto call) {
        long error = 0;
        const bool isNull = call(&error) == nullptr;
        return isNull && error == -1;
    };
    EXPECT_TRUE(failsWithError([&](long* e) { return Registry::CreateKey(key, "k", e); }));
    EXPECT_TRUE(
        failsWithError([&](long* e) { return Registry::CreateKeyEx(key, "k", "c", 0, 0, &u, e); }));
    EXPECT_TRUE(failsWithError([&](long* e) { return Registry::OpenKey(key, "k", e); }));
    EXPECT_TRUE(failsWithError([&](long* e) { return Registry::OpenKeyEx(key, "k", 0, 0, e); }));
    EXPECT_TRUE(failsWithError([&](long* e) { return Registry::EnumKey(key, 0, 10, e); }));
    EXPECT_TRUE(
        failsWithError([&](long* e) { return Registry::EnumValue(key, 0, &name, &u, &u, &u, e); }));
    EXPECT_TRUE(failsWithError([&](long* e) { return Registry::QueryValue(key, "k", &u, e); }));
    EXPECT_TRUE(
        failsWithError([&](long* e) { return Registry::QueryValueEx(key, "v", &u, &u, e); }));
    unsigned length = 99;
    EXPECT_TRUE(failsWithError(
        [&](long* e) { return Registry::ReadValue("HKLM\\k", "v", e, &u, &length); }));
    EXPECT_EQ(length, 0u);

    EXPECT_EQ(Registry::SetValue(key, "k", 1, "v", 2), -1);
    EXPECT_EQ(Registry::SetValueEx(key, "v", 1, "v", 2), -1);
    EXPECT_EQ(Registry::WriteValue("HKLM\\k", "v", 1, "v", 2), -1);
    EXPECT_EQ(Registry::DeleteKey(key, "k"), -1);
    EXPECT_EQ(Registry::DeleteValue(key, "v"), -1);
    EXPECT_EQ(Registry::QueryInfoKey(key, text, &u, &u, &u, &u, &u, &u, &u, &u), -1);
    EXPECT_EQ(Registry::CloseKey(key), -1);
    // No error holder to fill is no reason to crash.
    EXPECT_EQ(Registry::OpenKey(key, "k", nullptr), nullptr);
}

}  // namespace
