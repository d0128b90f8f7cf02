#include "wtc/file_journal.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>

namespace wtc {

FileJournal::FileJournal(std::string folder, FileJournalLimits limits)
    : folder_(std::move(folder)), limits_(limits) {
    portability::MakeOwnerFolder(folder_);
    LoadRecent();
    writer_ = std::thread([this] { WriterLoop(); });
}

FileJournal::~FileJournal() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void FileJournal::LoadRecent() {
    for (const std::string& path : {RotatedFilePath(), FilePath()}) {
        std::ifstream in(path);
        std::string line;
        JournalRecord record;
        while (std::getline(in, line)) {
            if (ParseJournalLine(line, &record)) {
                KeepRecent(record);
            }
        }
    }
}

void FileJournal::Record(JournalRecord record) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() >= limits_.maxQueued) {
            ++dropped_;
            // Still shown in the window: the writer keeps it with the others.
            unwritten_.push_back(std::move(record));
            if (unwritten_.size() > limits_.recentKept) {
                unwritten_.pop_front();
            }
            return;
        }
        queue_.push_back(std::move(record));
        ++taken_;
        // The writer wakes by itself every kWriteIntervalMs: waking it for
        // each record would cost every command a thread switch.
        if (queue_.size() < kWakeAt) {
            return;
        }
    }
    changed_.notify_one();
}

std::vector<JournalRecord> FileJournal::Recent(const std::string& origin, size_t limit) const {
    std::vector<JournalRecord> found;
    std::lock_guard<std::mutex> lock(mutex_);
    // Newest first: records dropped while the queue was full came after
    // every queued one, and the queued ones after everything kept.
    for (const std::deque<JournalRecord>* records : {&unwritten_, &queue_, &recent_}) {
        for (auto it = records->rbegin(); it != records->rend() && found.size() < limit; ++it) {
            if (it->origin == origin) {
                found.push_back(*it);
            }
        }
    }
    std::reverse(found.begin(), found.end());
    return found;
}

void FileJournal::KeepRecent(const JournalRecord& record) {
    recent_.push_back(record);
    if (recent_.size() > limits_.recentKept) {
        recent_.pop_front();
    }
}

void FileJournal::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t target = taken_;
    ++flushing_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return written_ >= target; });
    --flushing_;
}

std::uint64_t FileJournal::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void FileJournal::WriterLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait_for(lock, std::chrono::milliseconds(kWriteIntervalMs), [this] {
            return stopping_ || (flushing_ > 0 && !queue_.empty()) || queue_.size() >= kWakeAt;
        });
        // The records move to the kept ones here, copied by this thread: a
        // command's thread would leave its copies pinned in its own
        // allocator arena long after the thread has ended, so memory freed
        // by ended sessions could not go back to the system.
        for (const JournalRecord& record : queue_) {
            KeepRecent(record);
        }
        for (const JournalRecord& record : unwritten_) {
            KeepRecent(record);
        }
        unwritten_.clear();
        if (queue_.empty()) {
            if (stopping_) {
                return;  // everything is written
            }
            continue;
        }
        std::deque<JournalRecord> batch;
        batch.swap(queue_);
        const std::uint64_t dropped = dropped_;
        lock.unlock();

        std::vector<std::string> lines;
        lines.reserve(batch.size() + 1);
        if (dropped != droppedNoted_) {
            JournalRecord note;
            note.time = static_cast<std::int64_t>(std::time(nullptr));
            note.capability = "journal";
            note.command = "DROPPED";
            note.summary = std::to_string(dropped - droppedNoted_) +
                           " record non scritti: il disco non teneva il passo";
            droppedNoted_ = dropped;
            lines.push_back(FormatJournalLine(note) + '\n');
        }
        for (const JournalRecord& record : batch) {
            lines.push_back(FormatJournalLine(record) + '\n');
        }
        WriteLines(lines);

        lock.lock();
        written_ += batch.size();
        // Flush waits on the same condition.
        changed_.notify_all();
    }
}

bool FileJournal::OpenFile() {
    if (file_.IsOpen()) {
        return true;
    }
    // Without a data folder (no home) the records stay in memory: "/journal.log"
    // is no place for them.
    if (folder_.empty() || !file_.Open(FilePath())) {
        return false;
    }
    fileBytes_ = file_.SizeWhenOpened();
    return true;
}

void FileJournal::WriteLines(const std::vector<std::string>& lines) {
    if (!OpenFile()) {
        return;  // the folder cannot be written: the records stay in memory only
    }
    // As many whole lines as fit go into journal.log in one write; the file
    // is rotated before the first line that would pass the bound.
    std::string chunk;
    for (const std::string& line : lines) {
        if (fileBytes_ + chunk.size() + line.size() > limits_.maxFileBytes &&
            fileBytes_ + chunk.size() > 0) {
            if (file_.Append(chunk)) {
                fileBytes_ += chunk.size();
            }
            chunk.clear();
            file_.Close();
            portability::ReplaceFile(FilePath(), RotatedFilePath());
            if (!OpenFile()) {
                return;
            }
        }
        chunk += line;
    }
    if (file_.Append(chunk)) {
        fileBytes_ += chunk.size();
    }
}

}  // namespace wtc
