#include "protocol/protocol-clipboard.h"

#include "json/json.h"
#include "logging/relay.h"
#include "protocol/answer_block.h"
#include "protocol/clipboard_read_answer.h"
#include "wtc/desk.h"
#include "wtc/worker.h"

namespace {

const char* GetText(Worker* worker, unsigned int* length) {
    wxString text;
    const bool read = worker->GetDesk().Clipboard({wtc::kClipboardRead, wxString()}, text) == 1;
    util::JsonValue answer = _wtcClipboardReadAnswer();
    answer.Set("retCode", read);
    if (read) {
        answer.Set("text", text);
    }
    return answer_block::Json(answer, length);
}

const char* SetText(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    wxString text;
    if (!reader.GetString(&text, worker->GetCodePage())) {
        return answer_block::Response(false, length);
    }
    wxString unused;
    return answer_block::Response(
        worker->GetDesk().Clipboard({wtc::kClipboardWrite, text}, unused) == 1, length);
}

const char* IsTextPresent(Worker* worker, unsigned int* length) {
    wxString unused;
    return answer_block::Response(
        worker->GetDesk().Clipboard({wtc::kClipboardTest, wxString()}, unused) == 1, length);
}

}  // namespace

const char* wtcClipboardHandler(Worker* worker, util::BufferReader& reader, unsigned int* length) {
    *length = 0;
    unsigned short command = 0;
    if (!reader.GetInteger(&command)) {
        return nullptr;
    }
    QX_LOG_DEBUG("CLIPBOARD|%hu", command);
    switch (command) {
        case wtc::kClipboardRead:
            return GetText(worker, length);
        case wtc::kClipboardWrite:
            return SetText(worker, reader, length);
        case wtc::kClipboardTest:
            return IsTextPresent(worker, length);
        default:
            return nullptr;
    }
}
