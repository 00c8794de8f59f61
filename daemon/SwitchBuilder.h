#pragma once

#include "daemon/HostConfig.h"
#include "platform/ledger/EntityManager.h"

namespace Host {

// Brings the switch's entities in the state database to what the configuration says. Only differences
// become changes, so a reload that changes one interface notifies just that interface's watchers.
void switchEntitiesIs(Ledger::EntityManager& em, SwitchConfig const& config);

// The same for the sessions: each slice's configuration directory with its "viConfig" and "vsConfig",
// and its enable entry while the session is enabled.
void sessionEntitiesIs(Ledger::EntityManager& em, std::vector<SessionConfig> const& sessions);

}  // namespace Host
