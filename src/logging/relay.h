// Log lines from any thread. The toolkit's own log keeps a record per thread
// the first time a thread it did not start logs, and frees it only at process
// end: the server's connection and worker threads (one or two per session)
// would each leave one behind. These macros hand a line written on such a
// thread to a queue that the main thread passes on to the toolkit's log, so
// only the main thread ever calls into it.
#pragma once

#include <wx/log.h>
#include <wx/string.h>

namespace logging {

// Whether a line at level would be kept; never touches the toolkit's
// per-thread state.
bool Wanted(wxLogLevel level);

// Logs text at level: at once on the main thread, through the queue on the
// others. file, function and component must live as long as the program
// (string literals).
void Line(wxLogLevel level, const char* file, int line, const char* function, const char* component,
          const wxString& text);

// Hands the queued lines of other threads to the toolkit's log (main thread
// only; the application does it on its own, tests and shutdown call it).
void FlushQueued();

}  // namespace logging

#define QX_LOG_AT(level, ...)                                                     \
    do {                                                                          \
        if (::logging::Wanted(level)) {                                           \
            ::logging::Line(level, __FILE__, __LINE__, __func__, wxLOG_COMPONENT, \
                            wxString::Format(__VA_ARGS__));                       \
        }                                                                         \
    } while (false)

#define QX_LOG_ERROR(...) QX_LOG_AT(wxLOG_Error, __VA_ARGS__)
#define QX_LOG_WARNING(...) QX_LOG_AT(wxLOG_Warning, __VA_ARGS__)
#define QX_LOG_MESSAGE(...) QX_LOG_AT(wxLOG_Message, __VA_ARGS__)
#define QX_LOG_INFO(...) QX_LOG_AT(wxLOG_Info, __VA_ARGS__)
#if wxDEBUG_LEVEL
#define QX_LOG_DEBUG(...) QX_LOG_AT(wxLOG_Debug, __VA_ARGS__)
#else
#define QX_LOG_DEBUG(...) \
    do {                  \
    } while (false)
#endif
