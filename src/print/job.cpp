#include "print/job.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "logging/relay.h"
#include "print/pcl.h"
#include "print/printer.h"
#include "print/spooler.h"

namespace print {

void Columns::Insert(size_t index, const Column& column) {
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())),
                  column);
}

void Columns::RemoveAt(size_t index, size_t count) {
    if (index >= items_.size()) {
        return;
    }
    const size_t end = std::min(items_.size(), index + count);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index),
                 items_.begin() + static_cast<std::ptrdiff_t>(end));
}

int Columns::Index(const Column& column, bool fromEnd) const {
    const int n = static_cast<int>(items_.size());
    for (int k = 0; k < n; ++k) {
        const int i = fromEnd ? n - 1 - k : k;
        if (items_[static_cast<size_t>(i)] == column) {
            return i;
        }
    }
    return -1;
}

Job::Job(bool raw, std::string path, std::string destination, Printer* owner)
    : raw_(raw), path_(std::move(path)), destination_(std::move(destination)), owner_(owner) {
    QX_LOG_DEBUG("Job::Job - this:%p", static_cast<void*>(this));
    fd_ = OpenSpoolFile(path_);
}

Job::~Job() {
    QX_LOG_DEBUG("Job::~Job - this:%p", static_cast<void*>(this));
    CloseFile();
    if (!closed_) {
        RemoveSpoolFile();
    }
}

void Job::CloseFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void Job::RemoveSpoolFile() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

bool Job::Append(const char* data, size_t len) {
    if (fd_ < 0) {
        return false;
    }
    while (len > 0) {
        // Windows' write takes an unsigned count: at most 1 GiB per call.
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(len, 0x40000000));
        const auto n = ::write(fd_, data, chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

int Job::WriteOnPrinter(const char* data, unsigned len, unsigned* written) {
    if (data == nullptr || len == 0 || closed_ || !Append(data, len)) {
        return 0;
    }
    if (written != nullptr) {
        *written = 1;
    }
    return 1;
}

int Job::MoveToLine(short n) {
    if (!raw_ || n < 0) {
        return 0;
    }
    std::string bytes = "\r" + std::string(static_cast<size_t>(n), '\n');
    unsigned written = 0;
    return WriteOnPrinter(bytes.data(), static_cast<unsigned>(bytes.size()), &written);
}

int Job::NextPage() {
    if (!raw_) {
        return 0;
    }
    unsigned written = 0;
    return WriteOnPrinter("\r\f", 2, &written);
}

int Job::DoPrint(short lineFeed, const char* data, unsigned len) {
    unsigned written = 0;
    const auto text = [&] { return WriteOnPrinter(data, len, &written) != 0; };
    if (lineFeed >= -9999 && lineFeed <= 9999 && raw_ && !closed_ && data != nullptr && len > 0) {
        // The line and its line moves leave in one write (one system call per
        // line of a long job instead of three), the same bytes in the same order.
        const auto move = [](int lines) {
            return "\r" + std::string(static_cast<size_t>(lines), '\n');
        };
        std::string bytes = lineFeed <= 0 ? move(-lineFeed) : std::string();
        bytes.append(data, len);
        if (lineFeed >= 0) {
            bytes += move(lineFeed);
        }
        return Append(bytes.data(), bytes.size()) ? 1 : 0;
    }
    if (lineFeed >= -9999 && lineFeed <= 9999) {
        if (lineFeed <= 0 && !MoveToLine(static_cast<short>(-lineFeed))) {
            return 0;
        }
        if (!text()) {
            return 0;
        }
        return lineFeed >= 0 ? MoveToLine(lineFeed) : 1;
    }
    switch (lineFeed) {
        case 10000:
            return text() && NextPage() ? 1 : 0;
        case -10000:
            return NextPage() && text() ? 1 : 0;
        case 32767:
            return text() ? 1 : 0;
        default:
            return 0;
    }
}

std::optional<std::string> Job::ColumnData(const char* text, int len, int index) const {
    const int count = static_cast<int>(dataColumns_.size());
    if (text == nullptr || len < 0 || index < 0 || index > count) {
        return std::nullopt;
    }
    if (count == 0) {
        return std::string(text, static_cast<size_t>(len));
    }
    const auto clip = [len](int at) { return std::clamp(at, 0, len); };
    const int begin = index == 0 ? 0 : clip(dataColumns_[static_cast<size_t>(index - 1)] - 1);
    const int end = index == count ? len : clip(dataColumns_[static_cast<size_t>(index)] - 1);
    if (end <= begin) {
        return std::string();
    }
    return std::string(text + begin, static_cast<size_t>(end - begin));
}

void Job::InsertDataColumn(int position) {
    const auto at = std::lower_bound(dataColumns_.begin(), dataColumns_.end(), position);
    if (at == dataColumns_.end() || *at != position) {
        dataColumns_.insert(at, position);
    }
}

void Job::AddPageColumn(unsigned char alignment, bool transparent) {
    Column column;
    column.alignment = alignment;
    column.transparent = transparent;
    // Every column of this build starts at 0, so the newest replaces the last.
    for (size_t i = 0; i < columns_.Count(); ++i) {
        if (columns_[i].start == column.start) {
            columns_.RemoveAt(i);
            columns_.Insert(i, column);
            return;
        }
    }
    columns_.Add(column);
}

bool Job::GetCurrentJobStatus(int* jobStatus, unsigned* jobPosition, unsigned* totalPage,
                              unsigned* printedPage) const {
    const std::optional<SpooledJob> job = FindSpooledJob(destination_, id_);
    if (!job) {
        return false;
    }
    *jobStatus = job->status;
    *jobPosition = job->position;
    *totalPage = 2;
    *printedPage = 1;
    return true;
}

int Job::ClosePrinter(int type, std::string* error) {
    QX_LOG_DEBUG("Chiusura stampante");
    if (closed_) {
        return 0;
    }
    closed_ = true;
    if (!raw_) {
        const std::string trailer = endPCL(type);
        if (!Append(trailer.data(), trailer.size())) {
            CloseFile();
            RemoveSpoolFile();
            if (error != nullptr) {
                *error = "scrittura del file di spool non riuscita";
            }
            return 0;
        }
    }
    CloseFile();
    std::string text;
    const int number =
        SubmitSpoolFile(destination_, path_, "Documento",
                        owner_ != nullptr ? owner_->Options() : SpoolOptions(), &text);
    if (number > 0) {
        QX_LOG_DEBUG("printerName: %s, file: %s, retCode: %d, error: %s", destination_, path_,
                     number, text);
    } else {
        QX_LOG_ERROR("printerName: %s, file: %s, retCode: %d, error: %s", destination_, path_,
                     number, text);
        if (error != nullptr) {
            *error = text;
        }
    }
    RemoveSpoolFile();
    return number > 0 ? number : 0;
}

int Job::OpenDocument(const std::string& docName, const std::string& outputFileName) const {
    QX_LOG_DEBUG("Job::OpenDocument - this:%p, docName:'%s', outputFileName:'%s'",
                 static_cast<const void*>(this), docName, outputFileName);
    return 0;
}

int Job::PrintColumn(const char*, int, int) const {
    QX_LOG_DEBUG("Job::PrintColumn - this:%p", static_cast<const void*>(this));
    return 0;
}

}  // namespace print
