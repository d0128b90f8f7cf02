// The engine's documents: starting and ending them, the list of open jobs by
// their spooler numbers, selecting one, and what the spooler says of a job.
#include "print/win-cobol_print.h"

#include <winspool.h>

#include "print/printer.h"
#include "print/printer_info.h"
#include "print/win-wide_text.h"

namespace print {

namespace {

// The spooler status of a job that the spooler no longer knows.
constexpr int kJobGone = 256;

std::wstring DefaultPrinterName() {
    return Wide(getDefaultPrinter());
}

}  // namespace

CobolPrint& Printer::Engine() {
    if (!engine_) {
        engine_ = std::make_shared<CobolPrint>();
    }
    return *engine_;
}

CobolPrint::~CobolPrint() {
    ReleaseAll();
}

int CobolPrint::Fail(int result) {
    lastError_ = static_cast<int>(::GetLastError());
    return result;
}

void CobolPrint::Save() {
    if (state_.job != 0) {
        jobs_[state_.job] = state_;
    }
}

bool CobolPrint::Use(unsigned job) {
    if (job != 0 && job == state_.job) {
        return true;
    }
    const auto found = jobs_.find(job);
    if (found == jobs_.end()) {
        return false;
    }
    Save();
    state_ = found->second;
    return true;
}

unsigned CobolPrint::SelectJob(unsigned job) {
    if (job == 0) {
        return state_.job;
    }
    if (job == kDeselect) {
        Save();
        // The settings of no job start again from the defaults.
        state_ = CobolState();
        return kDeselect;
    }
    return Use(job) ? job : 0;
}

PageLines* CobolPrint::Lines(unsigned job) {
    if (!Use(job)) {
        return nullptr;
    }
    return &state_.lines;
}

bool CobolPrint::IsRaw(unsigned job) const {
    if (job == state_.job && job != 0) {
        return state_.raw;
    }
    const auto found = jobs_.find(job);
    return found != jobs_.end() && found->second.raw;
}

int CobolPrint::StartDocument(bool raw, const std::wstring& printer, const std::wstring& title) {
    // The new document starts from the settings in force (margins, font,
    // lines per page) but owns its own device and font.
    Save();
    CobolState next = state_;
    next.job = 0;
    next.raw = raw;
    next.dc = nullptr;
    next.spooler = nullptr;
    next.font = nullptr;
    next.ownsFont = false;
    next.brush = nullptr;
    next.pen = nullptr;
    next.printedOnPage = false;
    next.pendingBreak = false;
    next.pageClosed = false;
    next.printedBeforeReset = false;
    next.lines = PageLines();
    next.printer = printer;
    // 106: the preferred printer and its options.
    if (next.printer.empty() && preferred_ && !preferred_->printer.empty()) {
        next.printer = Wide(preferred_->printer);
    }
    // Then the printer SET PRINTER chose, then the Windows default.
    if (next.printer.empty()) {
        next.printer = next.settingsPrinter;
    }
    if (next.printer.empty()) {
        next.printer = DefaultPrinterName();
    }
    next.options = preferred_ ? *preferred_ : DeviceString();
    if (preferred_) {
        next.textColor = preferred_->color;
    }
    if (next.printer.empty()) {
        ::SetLastError(ERROR_INVALID_PRINTER_NAME);
        return Fail(cobol::kPrinterFailed);
    }
    const CobolState previous = state_;
    state_ = next;
    const std::wstring name = DocumentName(title);
    const int result = raw ? StartRaw(name) : StartGdi(name, PrinterSettings(state_.printer));
    if (result <= 0) {
        state_ = previous;
        return result;
    }
    state_.job = static_cast<unsigned>(result);
    Save();
    return result;
}

int CobolPrint::StartRaw(const std::wstring& title) {
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(const_cast<wchar_t*>(state_.printer.c_str()), &printer, nullptr)) {
        return Fail(cobol::kPrinterFailed);
    }
    std::wstring name = title;
    wchar_t datatype[] = L"RAW";
    DOC_INFO_1W doc{name.data(), nullptr, datatype};
    const DWORD job = ::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc));
    if (job == 0) {
        const int result = Fail(cobol::kPrinterFailed);
        ::ClosePrinter(printer);
        return result;
    }
    if (!::StartPagePrinter(printer)) {
        const int result = Fail(cobol::kPrinterFailed);
        ::EndDocPrinter(printer);
        ::ClosePrinter(printer);
        return result;
    }
    state_.spooler = printer;
    return static_cast<int>(job);
}

int CobolPrint::EndDocument(unsigned job) {
    const unsigned before = state_.job;
    if (!Use(job)) {
        return cobol::kInvalid;
    }
    int result = cobol::kDone;
    if (state_.raw) {
        if (!::EndPagePrinter(state_.spooler)) {
            result = Fail(cobol::kPrinterFailed);
        }
        if (!::EndDocPrinter(state_.spooler) && result > 0) {
            result = Fail(cobol::kPrinterFailed);
        }
        ::ClosePrinter(state_.spooler);
    } else {
        // A document with nothing printed is dropped rather than sent as a
        // blank page.
        if (state_.printedOnPage || state_.printedBeforeReset) {
            if (!state_.pageClosed && ::EndPage(state_.dc) <= 0) {
                result = Fail(cobol::kDocumentFailed);
            }
            if (::EndDoc(state_.dc) <= 0 && result > 0) {
                result = Fail(cobol::kDocumentFailed);
            }
        } else {
            ::AbortDoc(state_.dc);
        }
        ReleaseFont(state_);
        ReleaseGraphics(state_);
        ::DeleteDC(state_.dc);
    }
    jobs_.erase(job);
    // The settings stay in force for the next document; no job is current.
    state_.job = 0;
    state_.dc = nullptr;
    state_.spooler = nullptr;
    state_.font = nullptr;
    state_.ownsFont = false;
    // Ending another job leaves the current one current.
    if (before != job && jobs_.count(before) != 0) {
        state_ = jobs_[before];
    }
    return result;
}

void CobolPrint::ReleaseAll() {
    Save();
    for (auto& [number, job] : jobs_) {
        if (job.raw) {
            ::EndPagePrinter(job.spooler);
            ::EndDocPrinter(job.spooler);
            ::ClosePrinter(job.spooler);
        } else {
            ::AbortDoc(job.dc);
            ReleaseFont(job);
            ReleaseGraphics(job);
            ::DeleteDC(job.dc);
        }
    }
    jobs_.clear();
    state_ = CobolState();
    preferred_.reset();
}

int CobolPrint::JobStatus(unsigned job, SpooledJob* status) {
    const bool current = job == 0 || job == state_.job;
    if (job == 0) {
        job = state_.job;
    }
    if (job == 0) {
        return cobol::kInvalid;
    }
    const auto open = jobs_.find(job);
    std::wstring printer = open != jobs_.end() ? open->second.printer : std::wstring();
    if (current && state_.job != 0) {
        printer = state_.printer;
    }
    if (printer.empty()) {
        printer = DefaultPrinterName();
    }
    const std::optional<SpooledJob> found = FindSpooledJob(Utf8(printer.c_str()), job);
    if (found) {
        *status = *found;
        return cobol::kDone;
    }
    if (current && state_.job != 0) {
        Save();
        state_.job = 0;
        *status = SpooledJob{kJobGone, 0, 0, 0};
    }
    return cobol::kInvalid;
}

int CobolPrint::SetJobStatus(const std::wstring& printer, unsigned job, unsigned command) {
    DWORD control = 0;
    switch (command) {
        case 1:
            control = JOB_CONTROL_PAUSE;
            break;
        case 2:
            control = JOB_CONTROL_RESUME;
            break;
        case 3:
            // Deleting also removes the job from the queue's list.
            control = JOB_CONTROL_DELETE;
            break;
        case 4:
            control = JOB_CONTROL_RESTART;
            break;
        default:
            return cobol::kInvalid;
    }
    if (job == 0) {
        return cobol::kInvalid;
    }
    if (job == state_.job) {
        return cobol::kJobOpen;
    }
    std::wstring name = printer;
    if (name.empty()) {
        const auto open = jobs_.find(job);
        name = open != jobs_.end() ? open->second.printer : DefaultPrinterName();
    }
    HANDLE handle = nullptr;
    if (!::OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &handle, nullptr)) {
        return Fail(cobol::kPrinterFailed);
    }
    const BOOL done = ::SetJobW(handle, job, 0, nullptr, control);
    const int result = done ? cobol::kDone : Fail(cobol::kPrinterFailed);
    ::ClosePrinter(handle);
    return result;
}

}  // namespace print
