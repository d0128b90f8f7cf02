// The print state of one session: the destination it prints to and the
// options chosen for it, ten job slots addressed by the pages as fileId 1 to
// 10, the current job and a pending job opened on demand. Used by one worker
// thread only.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "print/device_string.h"
#include "print/job.h"
#include "print/spooler.h"

namespace print {

class CobolPrint;

inline constexpr unsigned kSlotCount = 10;
// The job number that unbinds the printer in SetJob_.
inline constexpr unsigned kUnbindJob = 0xFFFFFFFFu;

class Printer {
  public:
    // lastSpoolErrNo: the agent's last spool error, shared by every session.
    explicit Printer(std::atomic<int>& lastSpoolErrNo);
    // Drops every job (their spool files are removed).
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    const std::string& GetName() const { return name_; }
    const std::string& GetPort() const { return port_; }
    bool HasOptions() const { return hasOptions_; }
    const SpoolOptions& Options() const { return options_; }
    // The value of an option of the set, or null.
    const char* GetOption(const char* name) const;

    // Binds to a destination (null: the default one) that is idle or
    // processing; open jobs stay. False, changing nothing, otherwise (an
    // unknown name also records the error number as the last spool error).
    bool populatePrinterInfo(const char* name);
    // The job a call is aimed at: slot jobId (1 to 10, possibly empty) or,
    // for any other number, the pending job, opened when there is none. An
    // unbound printer is bound to the default destination first; null when
    // there is none.
    Job* GetJob_(unsigned jobId);
    // A new job and its spool file for the preferred printer, else the bound
    // destination, else the default one; null when there is none or the
    // file cannot be made (a preferred printer that the print system does
    // not know leaves its error as the last spool error).
    std::unique_ptr<Job> OpenPrinter_(bool isRaw, bool startDoc);
    // The printer that the jobs opened from now on go to, whatever the
    // binding (its name resolved; the options of its device string with it),
    // until it is cleared. A job cannot be opened while it names no printer
    // of the print system.
    void SetPreferred(DeviceString device) { preferred_ = std::move(device); }
    void ClearPreferred() { preferred_.reset(); }
    const std::optional<DeviceString>& Preferred() const { return preferred_; }
    // Starts the pending job's document; this build cannot, so null (the
    // pending job stays).
    std::unique_ptr<Job> StartCurrentJob();
    // kUnbindJob unbinds (current job 0) and returns kUnbindJob; otherwise
    // jobId when a slot holds a job with that id, else 0.
    unsigned SetJob_(unsigned jobId);
    // Chooses the destination (jobId 0: rebinds to printerName) and the
    // options of the next submission. Non-zero on success.
    int SetProperty(const char* printerName, unsigned jobId, short copies, short orientation,
                    short printQuality, short duplex, short collate, short paperSize, short source,
                    short color, const char* title);
    void ResetPrinterInfo(bool keepOpenJob);
    // Drops every job (spool files removed), the binding, the options and
    // the preferred printer.
    void FreePrinterInfo();
    int GetSpoolError(unsigned jobId) const;
    int SetJobStatus(const char* printerName, unsigned jobId, unsigned jobCmd);

    // Slots, 0-based.
    Job* Slot(unsigned index) const { return index < kSlotCount ? jobs_[index].get() : nullptr; }
    void SetSlot(unsigned index, std::unique_ptr<Job> job);
    std::unique_ptr<Job> TakeSlot(unsigned index);
    unsigned GetCurrentJob() const { return currentJob_; }
    void SetCurrentJob(unsigned jobId) { currentJob_ = jobId; }
    bool HasPendingJob() const { return pending_ != nullptr; }

    // Layout and drawing calls with this build's fixed results.
    int SetFont(unsigned jobId, const std::string& fontName, unsigned size, int bold, int italic);
    int SetStdFont(unsigned jobId, int stdFont);
    int SetLinesPerPage(unsigned jobId, unsigned lines);
    int SetPageColumn(unsigned jobId, unsigned column, unsigned start, unsigned indent,
                      unsigned separation, const std::string& fontName, unsigned fontSize,
                      bool bold, bool italic, unsigned char units, unsigned char alignment,
                      bool transparent);
    int SetDataColumn(unsigned jobId, unsigned position);
    int ClearPageColumn(unsigned jobId);
    int ClearDataColumn(unsigned jobId);
    int SetMargins(unsigned jobId, int unitType, int left, int top, int right, int bottom);
    int GetMargins(unsigned jobId, int* units, int* top, int* left, int* right, int* bottom);
    int GetPageLayout(unsigned jobId, double* rows, double* columns);
    int CreateBrush(unsigned jobId, int style, unsigned color);
    int CreatePen(unsigned jobId, int style, int width, unsigned color);
    int GetCapabilites() const { return 0; }
    int SelectPrinter(int) const { return 0; }
    int ResetPage(unsigned) const { return 1; }
    void ApplyOptions() const {}

    // The Windows build's print engine of this session, made on first use
    // (win-cobol_print.cpp; the Linux build has none).
    CobolPrint& Engine();
    bool HasEngine() const { return engine_ != nullptr; }

  private:
    // Forgets the destination and its options; jobs stay.
    void Unbind();
    void ClearOptions();
    void AddOption(const char* name, const std::string& value);
    // A PCL job of the call, or null for none or a raw job.
    Job* PclJob(unsigned jobId);

    std::atomic<int>& lastSpoolErrNo_;
    std::string name_;
    std::string port_;
    bool hasOptions_ = false;
    SpoolOptions options_;
    unsigned currentJob_ = 0;
    std::string title_;
    std::unique_ptr<Job> pending_;
    std::optional<DeviceString> preferred_;
    std::array<std::unique_ptr<Job>, kSlotCount> jobs_;
    // A shared_ptr, whose deleter is fixed where the engine is made: its
    // type is complete only in the Windows build.
    std::shared_ptr<CobolPrint> engine_;
};

}  // namespace print
