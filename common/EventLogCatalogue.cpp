#include "common/EventLogCatalogue.h"

#include <stdexcept>
#include <string>

namespace GuestWatch {

namespace {
constexpr auto kError = Orb::LogSeverity::error;
constexpr auto kInfo = Orb::LogSeverity::informational;
constexpr char const* kVmEntryFormat =
    "VM %s nic %s mac %s portgroup %s vlan %s switch %s       host %s datacenter %s intf %s";

// Built at load in this order, destroyed in reverse at exit; the runs of blanks belong to the texts.
Orb::LogHandle VMWAREVI_LOGIN_ERROR(
    "VMWAREVI_LOGIN_ERROR", kError, "Login to vCenter failed. %s",
    "This error indicates that the Guest Watch agent could not login       to vCenter using the configured "
    "username and  password",
    "Check the configured credentials in the VMware vSwitch       session configuration.", 60.0, 1.0, 0);
Orb::LogHandle VMWAREVI_RPC_FAULT(
    "VMWAREVI_RPC_FAULT", kError, "The RPC %s failed.",
    "This error indicates that the Guest Watch agent could not complete the        RPC call to vCenter.",
    Orb::CallSupportIfPersists, 0.0, 1.0, 0);
Orb::LogHandle VMWAREVI_CONNECT_FAILED(
    "VMWAREVI_CONNECT_FAILED", kError, "Failed to connect to vCenter. %s",
    "This error indicates that the VMware VDS agent could not connect to vCenter.",
    "Check the configured URL in vmware vswitch session configuration and       verify network connectivity to "
    "vCenter.",
    60.0, 1.0, 0);
Orb::LogHandle VMWAREVI_COMMUNICATION_ERROR(
    "VMWAREVI_COMMUNICATION_ERROR", kError, "Loss of connectivity to vCenter.",
    "This error indicates that there was loss of connectivity after a       session was successfully established "
    "with vCenter.",
    Orb::CallSupportIfPersists, 0.0, 1.0, 0);
Orb::LogHandle VMWAREVI_AGENT_RESTART(
    "VMWAREVI_AGENT_RESTART", kError, "Agent restarting due to network error.",
    "This error indicates that there was loss of connectivity after a       session was successfully established "
    "and the agent is restaring.",
    Orb::CallSupportIfPersists, 0.0, 1.0, 0);
Orb::LogHandle VMWAREVI_VMOTION_STARTED("VMWAREVI_VMOTION_STARTED", kInfo, "VM %s in vmotion from %s to %s.",
                                        "Vmotion triggered on the VM", Orb::NoActionRequired, 0.0, 1.0, 0);
Orb::LogHandle VMWAREVI_VMOTION_END("VMWAREVI_VMOTION_END", kInfo, "VM %s migrated to %s.",
                                    "Vmotion completed on the VM", Orb::NoActionRequired, 0.0, 1.0, 0);
Orb::LogHandle VMWAREVI_VCENTER_CONNECTED(
    "VMWAREVI_VCENTER_CONNECTED", kInfo, "GuestWatch agent successfully connected to vCenter %s.",
    "The GuestWatch agent was successfully able to establish connection       with the vCenter", Orb::NoActionRequired,
    0.0, 1.0, 0);
Orb::LogHandle GUESTWATCHSESS_ADD_VMENTRY("GUESTWATCHSESS_ADD_VMENTRY", kInfo, kVmEntryFormat,
                                          "A new VM has been added to the Guest Watch database", Orb::NoActionRequired,
                                          0.0, 1.0, 0);
Orb::LogHandle GUESTWATCHSESS_DEL_VMENTRY("GUESTWATCHSESS_DEL_VMENTRY", kInfo, kVmEntryFormat,
                                          "VM has been deleted from Guest Watch database", Orb::NoActionRequired, 0.0,
                                          1.0, 0);
Orb::LogHandle GUESTWATCHSESS_RESTART_CONFIG("GUESTWATCHSESS_RESTART_CONFIG", kInfo,
                                             "Agent restart due to configuration change",
                                             "GuestWatchSess agent is restarting due to configuration change",
                                             Orb::NoActionRequired, 0.0, 1.0, 0);

Orb::LogHandle* const kAll[] = {
    &VMWAREVI_LOGIN_ERROR,         &VMWAREVI_RPC_FAULT,           &VMWAREVI_CONNECT_FAILED,
    &VMWAREVI_COMMUNICATION_ERROR, &VMWAREVI_AGENT_RESTART,       &VMWAREVI_VMOTION_STARTED,
    &VMWAREVI_VMOTION_END,         &VMWAREVI_VCENTER_CONNECTED,   &GUESTWATCHSESS_ADD_VMENTRY,
    &GUESTWATCHSESS_DEL_VMENTRY,   &GUESTWATCHSESS_RESTART_CONFIG};

}  // namespace

Orb::LogHandle& eventLog(std::string_view name) {
  for (Orb::LogHandle* h : kAll)
    if (h->name().stringValue() == name) return *h;
  throw std::invalid_argument("no event-log message " + std::string(name));
}

}  // namespace GuestWatch
