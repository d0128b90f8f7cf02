// The printer description cache: filled once, by the loader or by the first
// reader, emptied and refilled on request, safe while readers copy it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "print/printer_cache.h"
#include "support/wait.h"

namespace print_tests {
namespace {

TEST(PrinterCache, FirstReaderFillsAnEmptyCacheOnce) {
    std::atomic<int> fills{0};
    print::PrinterCache cache([&] { return "testo " + std::to_string(++fills); });
    EXPECT_FALSE(cache.IsFilled());
    EXPECT_EQ(cache.Get(), "testo 1");
    EXPECT_EQ(cache.Get(), "testo 1");
    cache.Load();  // already full: the loader changes nothing
    cache.WaitForLoader();
    EXPECT_EQ(fills.load(), 1);
}

TEST(PrinterCache, LoaderFillsInTheBackground) {
    std::atomic<int> fills{0};
    print::PrinterCache cache([&] { return "testo " + std::to_string(++fills); });
    cache.Load();
    EXPECT_TRUE(testing_support::Eventually([&] { return cache.IsFilled(); }));
    EXPECT_EQ(cache.Get(), "testo 1");
    cache.Reload();
    cache.WaitForLoader();
    EXPECT_EQ(cache.Get(), "testo 2");
    EXPECT_EQ(fills.load(), 2);
}

TEST(PrinterCache, ReadersAndReloadsAtOnce) {
    std::atomic<int> fills{0};
    print::PrinterCache cache([&] {
        ++fills;
        return std::string(4096, 'p');  // long enough that a torn copy would show
    });
    std::vector<std::thread> threads;
    std::atomic<bool> torn{false};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (cache.Get() != std::string(4096, 'p')) {
                    torn = true;
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 50; ++i) {
            cache.Reload();
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    cache.WaitForLoader();
    EXPECT_FALSE(torn.load());
    EXPECT_GE(fills.load(), 2);
    EXPECT_TRUE(cache.IsFilled());
}

}  // namespace
}  // namespace print_tests
