// The agent as both desktop programs build it from their settings.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/settings.h"
#include "wtc/agent.h"

namespace ui {

// The desk its workers call, the pairings, keys and limits of the settings,
// what to do when a page asks the program to end, and the journal of what
// paired sites do, kept in journalFolder (beside the certificates).
wtc::AgentSetup MakeAgentSetup(Settings& settings, std::shared_ptr<wtc::Desk> desk,
                               std::function<void()> onExitRequest,
                               const std::string& journalFolder);

}  // namespace ui
