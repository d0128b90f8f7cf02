// A spooler printer opened for use and closed with the object.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>

namespace print {

class OpenedPrinter {
  public:
    explicit OpenedPrinter(const std::wstring& name) {
        if (!::OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &handle_, nullptr)) {
            handle_ = nullptr;
        }
    }
    ~OpenedPrinter() {
        if (handle_ != nullptr) {
            ::ClosePrinter(handle_);
        }
    }
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_ = nullptr;
};

}  // namespace print
