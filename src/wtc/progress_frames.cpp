#include "wtc/progress_frames.h"

#include <wx/debug.h>

#include <string>

#include "http/message.h"
#include "util/buffer.h"
#include "util/protocol_words.h"
#include "wtc/worker.h"

namespace wtc {

void SendProgressFrame(Worker* worker, unsigned short kind, unsigned int current,
                       unsigned int total) {
    wxASSERT(kind >= http::client::kProgressStart && kind <= http::client::kProgressEnd);
    if (worker == nullptr) {
        return;
    }
    wxMemoryBuffer frame(14);
    util::BufferWriter writer(frame);
    writer.AppendShort(worker->GetId());
    writer.AppendShort(0xFFFF);
    writer.AppendShort(kind);
    if (kind == http::client::kProgressStart) {
        writer.AppendInt(current);
    } else if (kind == http::client::kProgressStep) {
        writer.AppendInt(current);
        writer.AppendInt(total != 0 ? total : current);
    }
    // A session whose connection has gone simply misses its progress.
    worker->Send(http::Message(frame.GetData(), static_cast<unsigned int>(frame.GetDataLen())));
}

http::client::Options TransferOptions(ProgressFrames* progress) {
    static const std::string userAgent = std::string("Quorix ") + kVersion;
    http::client::Options options;
    options.userAgent = userAgent.c_str();
    options.progress = progress;
    return options;
}

}  // namespace wtc
