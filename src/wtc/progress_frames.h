// The agent's side of the HTTP client's progress: each report becomes a
// progress frame on the session's WebSocket, outside the request and answer
// sequence, all integers big-endian. A family transfers for its worker with
//   wtc::ProgressFrames progress(worker);
//   http::client::Get(url, header, wtc::TransferOptions(&progress), body, size);
#pragma once

#include "http/client.h"

class Worker;

namespace wtc {

// Sends one progress frame on the worker's connection: worker identifier,
// 0xFFFF, the kind; a start frame then carries current as the total, a step
// frame current and total (current when total is 0), an end frame nothing
// more. Does nothing without a worker or connection.
void SendProgressFrame(Worker* worker, unsigned short kind, unsigned int current,
                       unsigned int total);

// Turns the client's progress reports into the worker's progress frames.
class ProgressFrames : public http::client::ProgressObserver {
  public:
    explicit ProgressFrames(Worker* worker) : worker_(worker) {}
    void OnProgress(unsigned short kind, unsigned int current, unsigned int total) override {
        SendProgressFrame(worker_, kind, current, total);
    }

  private:
    Worker* worker_;
};

// The client options of the agent's own transfers: its user agent
// ("Quorix <version>") and, when progress is not null, its progress frames.
http::client::Options TransferOptions(ProgressFrames* progress);

}  // namespace wtc
