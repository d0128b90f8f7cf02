// Reads arbitrary bytes as an instance file, into a map that already holds a
// record, whole and cut in two at a record boundary. Checks, besides memory
// safety: each TLS port of a whole record maps to the last whole record with
// that port, the incomplete tail adds nothing, the earlier record stays
// unless the bytes hold one with its port, reading in two parts gives the
// same map, and the formatted map reads back the same, in ascending order.
#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "service/service-private.h"

namespace {

using InstanceMap = std::map<unsigned short, INSTANCE>;

bool Same(const InstanceMap& a, const InstanceMap& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x->first != y->first || std::memcmp(&x->second, &y->second, sizeof(INSTANCE)) != 0) {
            return false;
        }
    }
    return true;
}

// The record already in the map before reading: an agent on port 0x4242.
INSTANCE Earlier() {
    INSTANCE record;
    std::memset(&record, 0xA5, sizeof record);
    record.sslport = 0x4242;
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 16) {
        return 0;
    }
    const INSTANCE earlier = Earlier();
    InstanceMap read = {{earlier.sslport, earlier}};
    _wtcParseInstances(data, size, read);

    // The expected map, walking the whole records from the last one: the
    // first record met for a port is the one that stays.
    const size_t whole = size / sizeof(INSTANCE);
    InstanceMap expected;
    for (size_t n = whole; n-- > 0;) {
        INSTANCE record;
        std::memcpy(&record, data + n * sizeof(INSTANCE), sizeof record);
        expected.emplace(record.sslport, record);
    }
    expected.emplace(earlier.sslport, earlier);
    Check(Same(read, expected));

    // The same bytes in two parts, cut after half the whole records.
    const size_t cut = whole / 2 * sizeof(INSTANCE);
    InstanceMap parts = {{earlier.sslport, earlier}};
    _wtcParseInstances(data, cut, parts);
    _wtcParseInstances(data + cut, size - cut, parts);
    Check(Same(parts, read));

    const std::string formatted = _wtcFormatInstances(read);
    Check(formatted.size() == read.size() * sizeof(INSTANCE));
    InstanceMap again;
    _wtcParseInstances(formatted.data(), formatted.size(), again);
    Check(Same(again, read));
    Check(_wtcFormatInstances(again) == formatted);
    for (size_t at = sizeof(INSTANCE); at < formatted.size(); at += sizeof(INSTANCE)) {
        INSTANCE before;
        INSTANCE after;
        std::memcpy(&before, formatted.data() + at - sizeof(INSTANCE), sizeof before);
        std::memcpy(&after, formatted.data() + at, sizeof after);
        Check(before.sslport < after.sslport);
    }
    return 0;
}
