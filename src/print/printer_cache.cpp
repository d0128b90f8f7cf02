#include "print/printer_cache.h"

#include "logging/relay.h"
#include "print/printer_info.h"

namespace print {

PrinterCache::PrinterCache(Describer describe)
    : describe_(describe ? std::move(describe) : Describer(quorixGetPrinters)) {}

PrinterCache::~PrinterCache() {
    WaitForLoader();
    if (loader_.joinable()) {
        loader_.join();
    }
}

void PrinterCache::FillIfEmpty() {
    std::lock_guard<std::mutex> guard(textMutex_);
    if (!text_) {
        text_ = describe_();
    }
}

std::string PrinterCache::Get() {
    std::lock_guard<std::mutex> guard(textMutex_);
    if (!text_) {
        text_ = describe_();
    }
    return *text_;
}

bool PrinterCache::IsFilled() {
    std::lock_guard<std::mutex> guard(textMutex_);
    return text_.has_value();
}

void PrinterCache::Reload() {
    {
        std::lock_guard<std::mutex> guard(textMutex_);
        text_.reset();
    }
    Load();
}

void PrinterCache::Load() {
    std::lock_guard<std::mutex> guard(loaderMutex_);
    if (loading_) {
        again_ = true;
        return;
    }
    // A loader that has finished only waits to be joined.
    if (loader_.joinable()) {
        loader_.join();
    }
    loading_ = true;
    try {
        loader_ = std::thread([this] { RunLoader(); });
    } catch (const std::system_error&) {
        loading_ = false;
        QX_LOG_ERROR("Impossibile avviare il caricamento delle stampanti");
    }
}

void PrinterCache::RunLoader() {
    for (;;) {
        FillIfEmpty();
        std::lock_guard<std::mutex> guard(loaderMutex_);
        if (!again_) {
            loading_ = false;
            loaderDone_.notify_all();
            return;
        }
        again_ = false;
    }
}

void PrinterCache::WaitForLoader() {
    std::unique_lock<std::mutex> lock(loaderMutex_);
    loaderDone_.wait(lock, [this] { return !loading_; });
}

}  // namespace print
