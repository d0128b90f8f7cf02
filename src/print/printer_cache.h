// The agent's cache of the printer description text: filled in the
// background at start-up, by the first reader that finds it empty, and again
// on the user's request. One lock covers testing, filling, copying and
// emptying it, so a reader never sees a half-made or freed text.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace print {

class PrinterCache {
  public:
    // What fills the cache (the description of every destination by default).
    using Describer = std::function<std::string()>;
    explicit PrinterCache(Describer describe = Describer());
    // Waits for a loader that is still running.
    ~PrinterCache();
    PrinterCache(const PrinterCache&) = delete;
    PrinterCache& operator=(const PrinterCache&) = delete;

    // A copy of the text; an empty cache is filled first.
    std::string Get();
    // Starts the loader thread, which fills the cache when it is empty. A
    // request while one runs makes it run once more.
    void Load();
    // Empties the cache and starts the loader (the user's "reload printers").
    void Reload();
    bool IsFilled();
    // Waits until no loader runs (for orderly shutdown and tests).
    void WaitForLoader();

  private:
    void FillIfEmpty();
    void RunLoader();

    Describer describe_;
    std::mutex textMutex_;  // guards text_
    std::optional<std::string> text_;
    std::mutex loaderMutex_;  // guards the loader's state
    std::condition_variable loaderDone_;
    std::thread loader_;
    bool loading_ = false;
    bool again_ = false;
};

}  // namespace print
