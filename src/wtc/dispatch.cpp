#include "wtc/dispatch.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

std::mutex sHandlersMutex;
std::map<unsigned short, wtcFamilyHandler>& Handlers() {
    static std::map<unsigned short, wtcFamilyHandler> handlers;
    return handlers;
}

wtcFamilyHandler FindHandler(unsigned short family) {
    std::lock_guard<std::mutex> guard(sHandlersMutex);
    auto it = Handlers().find(family);
    return it == Handlers().end() ? nullptr : it->second;
}

}  // namespace

void wtcSetFamilyHandler(unsigned short family, wtcFamilyHandler handler) {
    std::lock_guard<std::mutex> guard(sHandlersMutex);
    if (handler == nullptr) {
        Handlers().erase(family);
    } else {
        Handlers()[family] = handler;
    }
}

bool wtcParseMessage(Worker* worker, util::BufferReader& reader, util::BufferWriter& writer) {
    unsigned short requestId = 0;
    unsigned short family = 0;
    if (!reader.GetInteger(&requestId) || !reader.GetInteger(&family)) {
        return false;
    }
    const wtcFamilyHandler handler = FindHandler(family);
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
