#include "http/connection.h"
#include "http/message.h"
#include "util/buffer.h"
#include "wtc/session.h"
#include "wtc/wtc-private.h"

void _wtcAnswerRefusedFrame(http::Connection* connection, const wtc::Session& session,
                            const wxMemoryBuffer& frame) {
    static constexpr char kFailure[] = "{\"response\": false}";
    const bool withWorkerId = session.GetProtocolVersion() == 1;
    util::BufferReader reader(frame, 0);
    unsigned short workerId = 0;
    unsigned short requestId = 0;
    if ((withWorkerId && !reader.GetInteger(&workerId)) || !reader.GetInteger(&requestId)) {
        return;
    }
    http::Message answer(http::Message::Binary);
    util::BufferWriter writer(answer.GetData());
    if (withWorkerId) {
        writer.AppendShort(workerId);
    }
    writer.AppendShort(requestId);
    writer.AppendInt(static_cast<unsigned int>(sizeof kFailure));
    writer.AppendBytes(kFailure, sizeof kFailure);
    connection->Send(answer);
}
