#include "wtc/dispatch.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "wtc/agent.h"
#include "wtc/command_gate.h"
#include "wtc/command_journal.h"
#include "wtc/unanswered_frame.h"
#include "wtc/worker.h"

namespace {

// Appends the platform's answer for a frame that has none; false when it
// has none either.
bool AnswerUnanswered(unsigned short requestId, util::BufferWriter& writer) {
    const char* text = _wtcUnansweredFrameText();
    if (text == nullptr) {
        return false;
    }
    const auto length = static_cast<unsigned int>(std::strlen(text));
    writer.AppendShort(requestId);
    writer.AppendInt(length);
    writer.AppendBytes(text, length);
    return true;
}

}  // namespace

bool wtcParseMessage(const wtc::FamilyTable& families, Worker* worker, util::BufferReader& reader,
                     util::BufferWriter& writer) {
    const util::BufferReader frame = reader;  // the journal reads the command's own fields
    unsigned short requestId = 0;
    unsigned short family = 0;
    if (!reader.GetInteger(&requestId) || !reader.GetInteger(&family)) {
        return false;
    }
    const wtcFamilyHandler handler = families.Find(family);
    if (handler == nullptr) {
        return AnswerUnanswered(requestId, writer);
    }
    // A command the page's pairing does not allow is answered without running.
    if (worker != nullptr) {
        if (const auto refused = wtc::wtcGateCommand(*worker, family, reader)) {
            const std::string text = wtc::wtcRefusalText(*refused);
            writer.AppendShort(requestId);
            writer.AppendInt(static_cast<unsigned int>(text.size()));
            writer.AppendBytes(text.data(), static_cast<unsigned int>(text.size()));
            return true;
        }
        // Journaled once allowed: the journal tells what a site did, and a
        // refused command did nothing.
        if (wtc::Journal* journal = worker->GetServices().GetJournal()) {
            wtc::JournalCommand(*worker, *journal, frame);
        }
    }
    unsigned int length = 0;
    const char* answer = handler(worker, reader, &length);
    if (answer == nullptr) {
        return AnswerUnanswered(requestId, writer);
    }
    writer.AppendShort(requestId);
    writer.AppendInt(length);
    writer.AppendBytes(answer, length);
    free(const_cast<char*>(answer));
    return true;
}
