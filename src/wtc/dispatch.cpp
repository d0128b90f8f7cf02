#include "wtc/dispatch.h"

#include <cstdlib>

bool wtcParseMessage(const wtc::FamilyTable& families, Worker* worker, util::BufferReader& reader,
                     util::BufferWriter& writer) {
    unsigned short requestId = 0;
    unsigned short family = 0;
    if (!reader.GetInteger(&requestId) || !reader.GetInteger(&family)) {
        return false;
    }
    const wtcFamilyHandler handler = families.Find(family);
    if (handler == nullptr) {
        return false;
    }
    unsigned int length = 0;
    const char* answer = handler(worker, reader, &length);
    if (answer == nullptr) {
        return false;
    }
    writer.AppendShort(requestId);
    writer.AppendInt(length);
    writer.AppendBytes(answer, length);
    free(const_cast<char*>(answer));
    return true;
}
