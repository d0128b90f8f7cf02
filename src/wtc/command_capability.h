// Which capability each command needs of the page's pairing. Information
// commands, and invoke actions that only tell the page about this computer,
// need none and are always allowed; so are families no handler serves (they
// are refused anyway).
#pragma once

#include <optional>
#include <string_view>

#include "wtc/capability.h"

namespace wtc {

// The family whose commands carry a JSON request whose "action" member says
// what it does: its capability depends on the action.
inline constexpr unsigned short kInvokeFamily = 120;

// The capability the command needs, nothing when it is always allowed.
// action: the "action" member of an invoke request (compared without regard
// to case), ignored for the other families.
std::optional<Capability> CommandCapability(unsigned short family, unsigned short command,
                                            std::string_view action = {});

}  // namespace wtc
