#pragma once

#include "daemon/HostConfig.h"
#include "platform/ledger/EntityManager.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace Host {

// Brings the switch's entities in the state database to what the configuration says. Only differences
// become changes, so a reload that changes one interface notifies just that interface's watchers.
void switchEntitiesIs(Ledger::EntityManager& em, SwitchConfig const& config);

// The same for the sessions: each slice's configuration directory with its "viConfig" and "vsConfig",
// and its enable entry while the session is enabled.
void sessionEntitiesIs(Ledger::EntityManager& em, std::vector<SessionConfig> const& sessions);

// A session's autoVlan and allowedVlans, written so that what is allowed is never wider than the old or the
// new settings allow, not even between the two writes: autoVlan goes off before the range changes, and on
// after it.
void autoVlanIs(VmwareVI::ViConfig& vi, VcenterConfig const& c);

// A session's vShield settings, as one change of complete settings when any of them changes: the password
// is cleared first and written last, so that no request goes out with a new URL and the old credentials.
void vshieldIs(VmwareVI::VsConfig& vs, VshieldConfig const& c);

}  // namespace Host
