#include "wtc/session_grants.h"

namespace wtc {

bool SessionGrants::Cached(std::uint64_t generation, std::int64_t now, CapabilityMask& held) const {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!cached_ || generation != generation_ || now >= validUntil_) {
        return false;
    }
    held = held_;
    return true;
}

void SessionGrants::Remember(std::uint64_t generation, CapabilityMask held,
                             std::int64_t validUntil) {
    std::lock_guard<std::mutex> guard(mutex_);
    cached_ = true;
    generation_ = generation;
    held_ = held;
    validUntil_ = validUntil;
}

bool SessionGrants::Declined(Capability capability) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return (declined_ & CapabilityBit(capability)) != 0;
}

void SessionGrants::Decline(Capability capability) {
    std::lock_guard<std::mutex> guard(mutex_);
    declined_ |= CapabilityBit(capability);
}

bool SessionGrants::UseDue(Capability capability, std::int64_t now, std::int64_t interval) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::int64_t& recorded = recordedUse_[static_cast<unsigned>(capability)];
    if (recorded != 0 && now - recorded < interval) {
        return false;
    }
    recorded = now;
    return true;
}

}  // namespace wtc
