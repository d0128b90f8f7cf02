// The instance file's record layout: the bytes of the file to and from the
// map. Opening, reading and writing the file is the platform's
// (nix-instance_file.cpp, win-instance_file.cpp).
#include <cstring>

#include "service/service-private.h"

void _wtcParseInstances(const void* bytes, size_t size,
                        std::map<unsigned short, INSTANCE>& instances) {
    const auto* data = static_cast<const char*>(bytes);
    for (size_t at = 0; size - at >= sizeof(INSTANCE); at += sizeof(INSTANCE)) {
        INSTANCE record;
        std::memcpy(&record, data + at, sizeof record);
        instances[record.sslport] = record;
    }
}

std::string _wtcFormatInstances(const std::map<unsigned short, INSTANCE>& instances) {
    std::string bytes;
    bytes.reserve(instances.size() * sizeof(INSTANCE));
    for (const auto& [port, record] : instances) {
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return bytes;
}
