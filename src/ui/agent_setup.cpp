#include "ui/agent_setup.h"

#include <utility>

#include "wtc/file_journal.h"

namespace ui {

wtc::AgentSetup MakeAgentSetup(Settings& settings, std::shared_ptr<wtc::Desk> desk,
                               std::function<void()> onExitRequest,
                               const std::string& journalFolder) {
    wtc::AgentSetup setup;
    setup.desk = std::move(desk);
    setup.pairings = &settings;
    setup.keys = settings.Keys();
    setup.pairingLifetimeDays = settings.PairingLifetimeDays();
    setup.maxConnections = settings.MaxConnections();
    setup.onExitRequest = std::move(onExitRequest);
    setup.journal = std::make_shared<wtc::FileJournal>(journalFolder);
    return setup;
}

}  // namespace ui
