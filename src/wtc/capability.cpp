#include "wtc/capability.h"

namespace wtc {

namespace {

struct Named {
    Capability capability;
    const char* name;
};

constexpr Named kNames[] = {{Capability::Printing, "printing"},
                            {Capability::Files, "files"},
                            {Capability::Programs, "programs"},
                            {Capability::Clipboard, "clipboard"},
                            {Capability::Network, "network"}};

}  // namespace

const char* CapabilityName(Capability capability) {
    for (const Named& named : kNames) {
        if (named.capability == capability) {
            return named.name;
        }
    }
    return "";
}

std::optional<Capability> CapabilityFromName(std::string_view name) {
    for (const Named& named : kNames) {
        if (name == named.name) {
            return named.capability;
        }
    }
    return std::nullopt;
}

}  // namespace wtc
