// The spooler seam over the Windows spooler. Jobs go in as raw data (the
// "RAW" data type): the bytes reach the printer as the spool file holds them.
// The options of a submission would need the driver's DEVMODE; raw data
// carries none, so they are not applied here.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winspool.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "print/spooler.h"
#include "print/win-opened_printer.h"
#include "print/win-wide_text.h"

namespace print {

namespace {

// The default printer's name; empty when there is none.
std::wstring DefaultPrinter() {
    DWORD size = 0;
    ::GetDefaultPrinterW(nullptr, &size);
    if (size == 0) {
        return std::wstring();
    }
    std::vector<wchar_t> name(size);
    if (!::GetDefaultPrinterW(name.data(), &size)) {
        return std::wstring();
    }
    return std::wstring(name.data());
}

// Level-2 printer information (name, port, status) of an opened printer.
std::vector<unsigned char> PrinterInfo2(HANDLE printer) {
    DWORD needed = 0;
    ::GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<unsigned char> buffer(needed);
    if (needed == 0 || !::GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
        return std::vector<unsigned char>();
    }
    return buffer;
}

std::string ErrorText(DWORD error) {
    char text[64];
    std::snprintf(text, sizeof text, "errore dello spooler %lu", static_cast<unsigned long>(error));
    return text;
}

}  // namespace

std::optional<Destination> FindDestination(const char* name, int* error) {
    const std::wstring wanted = name != nullptr ? Wide(name) : DefaultPrinter();
    if (wanted.empty()) {
        *error = static_cast<int>(ERROR_INVALID_PRINTER_NAME);
        return std::nullopt;
    }
    const OpenedPrinter printer(wanted);
    const std::vector<unsigned char> buffer =
        printer.Get() != nullptr ? PrinterInfo2(printer.Get()) : std::vector<unsigned char>();
    if (buffer.empty()) {
        *error = static_cast<int>(::GetLastError());
        return std::nullopt;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    Destination found;
    found.name = Utf8(info->pPrinterName);
    found.port = Utf8(info->pPortName);
    // Paused, in error or offline: it takes no jobs now.
    found.bindable =
        (info->Status & (PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE |
                         PRINTER_STATUS_PENDING_DELETION)) == 0;
    return found;
}

std::string CreateSpoolFile(const std::string&) {
    // The destination's name is no part of the file name: a network
    // printer's name holds backslashes.
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"qrx", 0, path) == 0) {
        return std::string();
    }
    return Utf8(path);
}

int OpenSpoolFile(const std::string& path) {
    return ::_wopen(Wide(path).c_str(), _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT);
}

int SubmitSpoolFile(const std::string& destination, const std::string& path, const char* title,
                    const SpoolOptions&, std::string* error) {
    FILE* file = ::_wfopen(Wide(path).c_str(), L"rb");
    if (file == nullptr) {
        *error = "file di spool non leggibile";
        return 0;
    }
    const std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
    const OpenedPrinter printer(Wide(destination));
    if (printer.Get() == nullptr) {
        *error = ErrorText(::GetLastError());
        return 0;
    }
    std::wstring name = Wide(title != nullptr ? title : "");
    wchar_t datatype[] = L"RAW";
    DOC_INFO_1W doc{name.data(), nullptr, datatype};
    const DWORD job = ::StartDocPrinterW(printer.Get(), 1, reinterpret_cast<BYTE*>(&doc));
    if (job == 0) {
        *error = ErrorText(::GetLastError());
        return 0;
    }
    bool written = ::StartPagePrinter(printer.Get()) != FALSE;
    char block[16384];
    size_t n = 0;
    while (written && (n = std::fread(block, 1, sizeof block, file)) > 0) {
        DWORD done = 0;
        written = ::WritePrinter(printer.Get(), block, static_cast<DWORD>(n), &done) &&
                  done == static_cast<DWORD>(n);
    }
    const DWORD failure = written ? 0 : ::GetLastError();
    ::EndPagePrinter(printer.Get());
    ::EndDocPrinter(printer.Get());
    if (!written || std::ferror(file)) {
        *error = ErrorText(failure);
        return 0;
    }
    return static_cast<int>(job);
}

std::optional<SpooledJob> FindSpooledJob(const std::string& destination, unsigned id) {
    const OpenedPrinter printer(Wide(destination));
    if (printer.Get() == nullptr) {
        return std::nullopt;
    }
    DWORD needed = 0;
    ::GetJobW(printer.Get(), id, 1, nullptr, 0, &needed);
    std::vector<unsigned char> buffer(needed);
    if (needed == 0 || !::GetJobW(printer.Get(), id, 1, buffer.data(), needed, &needed)) {
        return std::nullopt;
    }
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    SpooledJob found;
    // The spooler's status codes are the ones the family reports.
    found.status = static_cast<int>(info->Status);
    found.position = info->Position > 0 ? info->Position - 1 : 0;
    found.totalPages = info->TotalPages;
    found.pagesPrinted = info->PagesPrinted;
    return found;
}

}  // namespace print
