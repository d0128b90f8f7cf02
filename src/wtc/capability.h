// What a paired site may do on this computer. A pairing records, per page
// origin, the capabilities the desktop user granted; information commands are
// always allowed. Pages that ask for nothing (older pages) are granted all of
// them, as before capabilities existed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace wtc {

enum class Capability {
    Printing,   // the print family
    Files,      // file system commands and transfers
    Programs,   // execution, shell open, the companion program
    Clipboard,  // the clipboard family
    Network,    // the TCP family
};

inline constexpr Capability kAllCapabilities[] = {Capability::Printing, Capability::Files,
                                                  Capability::Programs, Capability::Clipboard,
                                                  Capability::Network};

// The names pages, settings and the journal use: "printing", "files",
// "programs", "clipboard", "network".
const char* CapabilityName(Capability capability);
std::optional<Capability> CapabilityFromName(std::string_view name);

// A set of capabilities as bits, one per capability.
using CapabilityMask = unsigned;
inline constexpr CapabilityMask CapabilityBit(Capability capability) {
    return 1u << static_cast<unsigned>(capability);
}
inline constexpr CapabilityMask kEveryCapability = (1u << 5) - 1;

// One capability granted to one origin. Times are seconds since the epoch;
// lastUsedAt is 0 while it was never used.
struct CapabilityGrant {
    Capability capability = Capability::Printing;
    std::int64_t grantedAt = 0;
    std::int64_t lastUsedAt = 0;
};

}  // namespace wtc
