#include "logging/relay.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/time.h>

#include <mutex>
#include <vector>

namespace logging {

namespace {

struct QueuedLine {
    wxLogLevel level;
    wxString text;
    wxLogRecordInfo info;
};

// The lines of other threads not yet handed on. A function-local static, so
// that lines logged while other statics are built or torn down find it.
struct Queue {
    std::mutex mutex;
    std::vector<QueuedLine> lines;
};

Queue& TheQueue() {
    static Queue* queue = new Queue;  // never destroyed: threads may log late
    return *queue;
}

wxLogRecordInfo Where(const char* file, int line, const char* function, const char* component) {
    wxLogRecordInfo info(file, line, function, component);
    info.timestampMS = wxGetUTCTimeMillis().GetValue();
    return info;
}

}  // namespace

bool Wanted(wxLogLevel level) {
    if (wxThread::IsMain()) {
        return wxLog::IsLevelEnabled(level, wxString());
    }
    // The toolkit's own check reads a per-thread flag (and creates the
    // thread's record): only the global level is asked here.
    return level <= wxLog::GetLogLevel();
}

void Line(wxLogLevel level, const char* file, int line, const char* function, const char* component,
          const wxString& text) {
    wxLogRecordInfo info = Where(file, line, function, component);
    if (wxThread::IsMain()) {
        wxLog::OnLog(level, text, info);
        return;
    }
    Queue& queue = TheQueue();
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(queue.mutex);
        first = queue.lines.empty();
        queue.lines.push_back(QueuedLine{level, text, info});
    }
    // One wake-up per batch: the main thread takes every queued line at once.
    if (first && wxTheApp != nullptr) {
        wxTheApp->CallAfter([] { FlushQueued(); });
    }
}

void FlushQueued() {
    std::vector<QueuedLine> lines;
    {
        Queue& queue = TheQueue();
        std::lock_guard<std::mutex> guard(queue.mutex);
        lines.swap(queue.lines);
    }
    for (const QueuedLine& line : lines) {
        wxLog::OnLog(line.level, line.text, line.info);
    }
}

}  // namespace logging
