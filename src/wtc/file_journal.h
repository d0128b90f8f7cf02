// The journal kept in the user's data folder: "journal.log", rotated to
// "journal.1.log" when it would grow past its bound, so the two files never
// hold more than twice that bound together. Records are queued by the
// commands' threads and written by one background writer in batches (a
// record reaches the file within a fraction of a second); when the queue is
// full (the disk cannot keep up) a record is dropped and counted rather than
// making a command wait, and the writer notes how many were lost in the file.
// The most recent records are also kept in memory for the window that shows
// them, filled at start from the files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "portability/append_file.h"
#include "wtc/journal.h"

namespace wtc {

struct FileJournalLimits {
    std::uint64_t maxFileBytes = 1024 * 1024;  // journal.log is rotated beyond this
    size_t maxQueued = 8192;                   // records waiting for the writer
    size_t recentKept = 2000;                  // records kept in memory (all origins)
};

class FileJournal : public Journal {
  public:
    static constexpr char kFileName[] = "journal.log";
    static constexpr char kRotatedFileName[] = "journal.1.log";

    // folder is created (mode 0700) when missing; the files get mode 0600.
    explicit FileJournal(std::string folder, FileJournalLimits limits = FileJournalLimits());
    // Writes what is still queued, then stops the writer.
    ~FileJournal() override;
    FileJournal(const FileJournal&) = delete;
    FileJournal& operator=(const FileJournal&) = delete;

    void Record(JournalRecord record) override;
    std::vector<JournalRecord> Recent(const std::string& origin, size_t limit) const override;

    // Returns when every record taken before the call is written (or
    // dropped).
    void Flush();
    // Records dropped because the queue was full.
    std::uint64_t Dropped() const;
    std::string FilePath() const { return folder_ + "/" + kFileName; }
    std::string RotatedFilePath() const { return folder_ + "/" + kRotatedFileName; }

  private:
    // The writer writes what is queued this often, or at once when this many
    // records wait (or on Flush and at the end).
    static constexpr int kWriteIntervalMs = 200;
    static constexpr size_t kWakeAt = 512;

    void LoadRecent();
    // Adds a copy to the kept records, dropping the oldest beyond the bound;
    // mutex_ held.
    void KeepRecent(const JournalRecord& record);
    void WriterLoop();
    // Appends the lines (each ending in a line end) to journal.log, rotating
    // it before a line that would pass the bound; writer thread only.
    void WriteLines(const std::vector<std::string>& lines);
    bool OpenFile();

    const std::string folder_;
    const FileJournalLimits limits_;
    mutable std::mutex mutex_;  // guards everything up to the writer's own state
    std::condition_variable changed_;
    std::deque<JournalRecord> queue_;
    std::deque<JournalRecord> recent_;     // kept for the window; filled by the writer
    std::deque<JournalRecord> unwritten_;  // dropped from the queue, not yet kept
    std::uint64_t taken_ = 0;              // records queued so far
    std::uint64_t written_ = 0;            // of those, handled by the writer
    std::uint64_t dropped_ = 0;
    bool stopping_ = false;
    int flushing_ = 0;  // Flush calls waiting
    // The writer's own state.
    portability::AppendFile file_;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t droppedNoted_ = 0;
    std::thread writer_;  // last: started when everything else is ready
};

}  // namespace wtc
