#include "agent/RootSm.h"

#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vlan/VlanMembersTable.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

void RootSm::handleInitialized() {
  GW_TRACE(5, "RootSm::handleInitialized()");
  initializedIs(true);
  VmwareVI::ViConfig::PtrConst const viConfig = in_.configDir->entityPtr<VmwareVI::ViConfig const>("viConfig");
  GW_ASSERT(viConfig, "VI config not found.");
  Orb::Ptr<Orb::Clock const> const clock = Orb::activityManager()->config()->clock();
  VmwareVI::VmwareVISm::Ptr const vcenterSm = VmwareVI::vmwareVISmFactory(
      in_.status->soapStatus(), in_.status->vCenterSessionStatus(), "CdpThread", viConfig, in_.vi, true);
  // Each run makes a new thread, so a second run replaces the children that take it, while
  // ConfigSm, which does not, is kept.
  VmwareVI::SoapThread::Ptr const soapThread = VmwareVI::soapThreadFactory(vcenterSm);
  soapThread->wakeUpTimeIs(Orb::now());
  Orb::Ptr<Vlan::VlanMembersTable> const table = Vlan::vlanMembersTableFactory("vlantable");
  vlanSmIs({.vi = in_.vi,
            .viConfig = viConfig,
            .status = in_.status,
            .dynAllowedVlans = in_.dynAllowedVlans,
            .vlanIdSet = in_.vlanIdSet,
            .bridgingConfig = in_.bridgingConfig,
            .netStatus = in_.netStatus,
            .soapThread = soapThread,
            .vlanMembersTable = table});
  cdpSessAgentSmIs({.instance = "CdpThread",
                    .sessionStatus = in_.status->vCenterSessionStatus(),
                    .soapThread = soapThread,
                    .clock = clock});
  guestWatchSessSmIs({.vi = in_.vi,
                      .status = in_.status,
                      .sessionConfig = in_.configDir,
                      .bridgingConfig = in_.bridgingConfig,
                      .soapThread = soapThread,
                      .restThread = nullptr,
                      .cliRequestDir = in_.cliRequestDir,
                      .cliRequestStatus = in_.cliRequestStatus,
                      .eventTrigger = in_.eventTrigger,
                      .triggerClock = clock});
  hostNwInfoSmIs({.bridgingConfig = in_.bridgingConfig,
                  .guestWatchSessSm = guestWatchSessSm(),
                  .status = in_.status,
                  .ethPhyIntfStatusDir = in_.ethPhyIntfStatus,
                  .cdpConfig = in_.cdpConfig,
                  .vi = in_.vi,
                  .soapThread = soapThread,
                  .ethLagIntfStatusDir = in_.ethLagIntfStatus,
                  .clock = clock});
  // Comes last, so that the children built above are already in place when it is given the root.
  configSmIs({.configDir = in_.configDir,
              .status = in_.status,
              .root = this,
              .cliRequestDir = in_.cliRequestDir,
              .cliRequestStatus = in_.cliRequestStatus});
}

}  // namespace GuestWatch
