#include "wtc/command_capability.h"

#include <cctype>

namespace wtc {

namespace {

struct FamilyNeed {
    unsigned short family;
    Capability capability;
};

// Families 3 (registry), 8 (media) and 9 (objects) are served by the Windows
// build only; each reaches into the system the way a started program does.
constexpr FamilyNeed kFamilies[] = {
    {1, Capability::Printing}, {2, Capability::Files},     {3, Capability::Programs},
    {4, Capability::Programs}, {6, Capability::Clipboard}, {7, Capability::Network},
    {8, Capability::Programs}, {9, Capability::Programs},  {100, Capability::Programs},
};

struct ActionNeed {
    const char* action;
    std::optional<Capability> capability;
};

constexpr ActionNeed kActions[] = {
    {"getHostName", std::nullopt},         {"getSpecialFolders", std::nullopt},
    {"printScreen", Capability::Printing}, {"printRemotePDF", Capability::Printing},
    {"getFiles", Capability::Files},       {"saveUrl", Capability::Files},
    {"mailTo", Capability::Programs},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Capability> CommandCapability(unsigned short family, unsigned short command,
                                            std::string_view action) {
    // Every command of a family needs the same capability; the invoke family
    // has one command and tells its work by the action.
    static_cast<void>(command);
    if (family == kInvokeFamily) {
        for (const ActionNeed& need : kActions) {
            if (SameIgnoringCase(action, need.action)) {
                return need.capability;
            }
        }
        return std::nullopt;  // an unknown action is answered as a failure, nothing runs
    }
    for (const FamilyNeed& need : kFamilies) {
        if (need.family == family) {
            return need.capability;
        }
    }
    return std::nullopt;
}

}  // namespace wtc
