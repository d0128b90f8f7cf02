#include "wtc/dispatch.h"

#include <cstdlib>
#include <cstring>

#include "wtc/unanswered_frame.h"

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
    unsigned short requestId = 0;
    unsigned short family = 0;
    if (!reader.GetInteger(&requestId) || !reader.GetInteger(&family)) {
        return false;
    }
    const wtcFamilyHandler handler = families.Find(family);
    if (handler == nullptr) {
        return AnswerUnanswered(requestId, writer);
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
