// Progress frames: a binary message on the session's WebSocket, outside the
// request and answer sequence, all integers big-endian.
#include <wx/debug.h>

#include <cstdint>

#include "http/client.h"
#include "http/message.h"
#include "wtc/worker.h"

namespace http::client {
namespace {

void PutShort(uint8_t* at, unsigned int value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void PutLong(uint8_t* at, unsigned int value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

}  // namespace

void SendProgress(Worker* worker, unsigned short kind, unsigned int current, unsigned int total) {
    wxASSERT(kind >= kProgressStart && kind <= kProgressEnd);
    if (worker == nullptr) {
        return;
    }
    // Worker identifier, the progress marker, the kind; then the counts that
    // the kind carries.
    uint8_t frame[14];
    PutShort(frame, worker->GetId());
    PutShort(frame + 2, 0xFFFF);
    PutShort(frame + 4, kind);
    unsigned int length = 6;
    if (kind == kProgressStart) {
        PutLong(frame + 6, current);
        length = 10;
    } else if (kind == kProgressStep) {
        PutLong(frame + 6, current);
        PutLong(frame + 10, total != 0 ? total : current);
        length = 14;
    }
    // A session whose connection has gone simply misses its progress.
    worker->Send(http::Message(frame, length));
}

}  // namespace http::client
