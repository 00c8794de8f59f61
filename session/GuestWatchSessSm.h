#pragma once

#include <memory>

#include <string>

#include "hosts/EsxSm.h"
#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/orb/Clock.h"
#include "platform/orb/StateMachine.h"
#include "platform/orb/Types.h"
#include "platform/status/Status.h"
#include "platform/switch/Lan.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchEvent.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vms/DVSSm.h"
#include "vms/PortGroupCollectionSm.h"
#include "vms/PortGroupMirrors.h"
#include "vms/VmSm.h"
#include "vms/VmSmHostIndex.h"
#include "vxlan/VxlanSegmentSm.h"

namespace Orb {
class ActivityConfig;
class Dir;
}  // namespace Orb

namespace GuestWatch {

class ShowGuestWatchAllCallback;
class ShowGuestWatchDebugCallback;
class ShowGuestWatchInterfaceCallback;
class ShowGuestWatchVmCallback;

struct GuestWatchSessSmInputs {
  Orb::Ptr<VmwareVI::VI> vi;
  Orb::Ptr<GuestWatch::Status> status;
  Orb::Ptr<Orb::Dir const> sessionConfig;
  Orb::Ptr<Bridging::Config const> bridgingConfig;
  Orb::Ptr<VmwareVI::SoapThread> soapThread;
  Orb::Ptr<VmwareVI::RestThread> restThread;
  Orb::Ptr<Orb::Dir> cliRequestDir;
  Orb::Ptr<Agent::AgentCommandRequestStatus> cliRequestStatus;
  Orb::Ptr<Event::Trigger> eventTrigger;
  Orb::Ptr<Orb::Clock const> triggerClock;  // the VM-change trigger's timer
  bool operator==(GuestWatchSessSmInputs const&) const = default;
};

// The hub of one vCenter session: one child machine per ESX host, VM and distributed switch of the
// inventory, the port-group collection machine over the inventory's own port groups, the VXLAN machine
// while the status carries a vShield model, the show commands, and the delayed VM-change trigger.
// Another inventory replays its hosts, VMs, switches and answers; another status its vShield model.
class GuestWatchSessSm : public Orb::StateMachine<
                             GuestWatchSessSm, GuestWatchSessSmInputs,
                             Orb::Watch<&GuestWatchSessSmInputs::vi, VmwareVI::VI::kEsxHostAttr, VmwareVI::VI::kVmAttr,
                                        VmwareVI::VI::kDvsAttr, VmwareVI::VI::kResponsesWithCallbackAttr>,
                             Orb::Watch<&GuestWatchSessSmInputs::status, GuestWatch::Status::kVsAttr>,
                             Orb::Watch<&GuestWatchSessSmInputs::triggerClock>> {
 public:
  using Ptr = Orb::Ptr<GuestWatchSessSm>;
  using VmSmMap = Orb::ChildMap<Orb::Name, VmSm>;
  using EsxSmMap = Orb::ChildMap<Orb::Name, EsxSm>;
  using DvsSmMap = Orb::ChildMap<Orb::Name, DVSSm>;
  using VmSmIterator = VmSmMap::Iterator<GuestWatchSessSm>;
  using VmSmIteratorConst = VmSmMap::Iterator<GuestWatchSessSm const>;
  using EsxSmIterator = EsxSmMap::Iterator<GuestWatchSessSm>;
  using EsxSmIteratorConst = EsxSmMap::Iterator<GuestWatchSessSm const>;
  using DvsSmIterator = DvsSmMap::Iterator<GuestWatchSessSm>;
  using DvsSmIteratorConst = DvsSmMap::Iterator<GuestWatchSessSm const>;

  static constexpr int triggerDelay = 1;

  // Builds the session without running anything; guestWatchSessSmFactory then initialises it and
  // switches it on.
  // (Out of line: the show callbacks are only declared here.)
  explicit GuestWatchSessSm(Inputs const& in);
  ~GuestWatchSessSm() override;
  auto orbParts() {
    return std::tie(cliRequestDirSm_, orbWatched<&Inputs::triggerClock>(), vmSm_, esxSm_, portGroupCollectionSm_,
                    vxlanSegmentSm_, dvsSm_);
  }

  // What the children and the show commands read of the session.
  Orb::Ptr<VmwareVI::VI> const& vi() const { return in_.vi; }
  Orb::Ptr<GuestWatch::Status> const& status() const { return in_.status; }
  Orb::Ptr<Bridging::Config const> const& bridgingConfig() const { return in_.bridgingConfig; }
  Orb::Ptr<VmwareVI::SoapThread> const& soapThread() const { return in_.soapThread; }

  // The CLI command-request machine: created on first call, afterwards kept and given the configuration.
  Orb::Ptr<Agent::AgentCommandRequestDirSm> const& cliRequestDirSm() const { return cliRequestDirSm_.child(); }
  Orb::Ptr<Agent::AgentCommandRequestDirSm> cliRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig> const& activityConfig);
  Orb::Ptr<Agent::AgentCommandRequestDirSm> cliRequestDirSmDel();

  Orb::Ptr<ShowGuestWatchAllCallback> const& showGuestWatchAllCallback() const { return showGuestWatchAllCallback_; }
  void showGuestWatchAllCallbackIs(Orb::Ptr<ShowGuestWatchAllCallback> const& callback);
  Orb::Ptr<ShowGuestWatchInterfaceCallback> const& showGuestWatchInterfaceCallback() const {
    return showGuestWatchInterfaceCallback_;
  }
  void showGuestWatchInterfaceCallbackIs(Orb::Ptr<ShowGuestWatchInterfaceCallback> const& callback);
  Orb::Ptr<ShowGuestWatchVmCallback> const& showGuestWatchVmCallback() const { return showGuestWatchVmCallback_; }
  void showGuestWatchVmCallbackIs(Orb::Ptr<ShowGuestWatchVmCallback> const& callback);
  Orb::Ptr<ShowGuestWatchDebugCallback> const& showGuestWatchDebugCallback() const {
    return showGuestWatchDebugCallback_;
  }
  void showGuestWatchDebugCallbackIs(Orb::Ptr<ShowGuestWatchDebugCallback> const& callback);

  // Keyed children, one per inventory name. xIs creates the child (initialised and switched on before it
  // is entered), keeps the one built on the same inputs, and refuses other inputs under a name in use
  // (Orb::NameInUseException); xDel does not switch the removed child off.
  Orb::Ptr<VmSm> vmSm(Orb::Name const& name) const { return vmSm_(name); }
  Orb::Ptr<VmSm> vmSmIs(Orb::Ptr<VmwareVI::Vm const> const& vm, Ptr const& guestWatchSm) {
    return vmSm_.is(Orb::validPtr(vm)->name(), VmSm::Inputs{vm, guestWatchSm.ptr()});
  }
  Orb::Ptr<VmSm> vmSmDel(Orb::Name const& name) { return vmSm_.del(name); }
  Orb::Ptr<VmSm> vmSmDel(VmSmIterator& it) { return vmSm_.del(it.key()); }
  void vmSmDelAll() { vmSm_.delAll(Ptr(this)); }
  VmSmIterator vmSmIterator() { return vmSm_.iterator(Ptr(this)); }
  std::size_t vmSms() const { return vmSm_.size(); }
  VmSmIteratorConst vmSmIteratorConst() const { return vmSm_.iterator(Orb::Ptr<GuestWatchSessSm const>(this)); }
  // The VM machines by their VM's host, kept by the machines themselves.
  VmSmHostIndex& vmSmHostIndex() { return *vmSmHostIndex_; }
  VmSmHostIndex const& vmSmHostIndex() const { return *vmSmHostIndex_; }
  // What a VM machine keeps of the index: a machine still held elsewhere may outlive the session.
  std::weak_ptr<VmSmHostIndex> vmSmHostIndexHandle() const { return vmSmHostIndex_; }

  Orb::Ptr<EsxSm> esxSm(Orb::Name const& name) const { return esxSm_(name); }
  Orb::Ptr<EsxSm> esxSmIs(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost, GuestWatchSessSm* guestWatchSm) {
    return esxSm_.is(Orb::validPtr(esxHost)->name(), EsxSm::Inputs{esxHost, guestWatchSm});
  }
  Orb::Ptr<EsxSm> esxSmDel(Orb::Name const& name) { return esxSm_.del(name); }
  Orb::Ptr<EsxSm> esxSmDel(EsxSmIterator& it) { return esxSm_.del(it.key()); }
  void esxSmDelAll() { esxSm_.delAll(Ptr(this)); }
  EsxSmIterator esxSmIterator() { return esxSm_.iterator(Ptr(this)); }
  std::size_t esxSms() const { return esxSm_.size(); }
  EsxSmIteratorConst esxSmIteratorConst() const { return esxSm_.iterator(Orb::Ptr<GuestWatchSessSm const>(this)); }

  Orb::Ptr<DVSSm> dvsSm(Orb::Name const& name) const { return dvsSm_(name); }
  Orb::Ptr<DVSSm> dvsSmIs(Orb::Ptr<VmwareVI::DVS const> const& dvs, Ptr const& guestWatchSm) {
    return dvsSm_.is(Orb::validPtr(dvs)->name(), DVSSm::Inputs{dvs, guestWatchSm.ptr()});
  }
  Orb::Ptr<DVSSm> dvsSmDel(Orb::Name const& name) { return dvsSm_.del(name); }
  Orb::Ptr<DVSSm> dvsSmDel(DvsSmIterator& it) { return dvsSm_.del(it.key()); }
  void dvsSmDelAll() { dvsSm_.delAll(Ptr(this)); }
  DvsSmIterator dvsSmIterator() { return dvsSm_.iterator(Ptr(this)); }
  std::size_t dvsSms() const { return dvsSm_.size(); }
  DvsSmIteratorConst dvsSmIteratorConst() const { return dvsSm_.iterator(Orb::Ptr<GuestWatchSessSm const>(this)); }

  // Single children: kept on the same inputs, else replaced (the new one built first); Del switches off.
  Orb::Ptr<PortGroupCollectionSm> const& portGroupCollectionSm() const { return portGroupCollectionSm_.child(); }
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmIs(PortGroupCollectionSm::Inputs const& in) {
    return portGroupCollectionSm_.is(in);
  }
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmDel() { return portGroupCollectionSm_.del(); }

  Orb::Ptr<VxlanSegmentSm> const& vxlanSegmentSm() const { return vxlanSegmentSm_.child(); }
  Orb::Ptr<VxlanSegmentSm> vxlanSegmentSmIs(VxlanSegmentSm::Inputs const& in) { return vxlanSegmentSm_.is(in); }
  Orb::Ptr<VxlanSegmentSm> vxlanSegmentSmDel() { return vxlanSegmentSm_.del(); }

  void handleInitialized();
  void handleEsxHost(Orb::String8 const& name);
  void handleEsxHost();
  void handleVm(Orb::String8 const& name);
  void handleVm();
  void handleDvs(Orb::String8 const& name);
  void handleDvs();
  void handleVs();
  void handleResponsesWithCallback(Orb::U32 requestId);
  void handleResponsesWithCallback();

  // "show guestwatch all": rebuilds the snapshot from the inventory and writes its document to `socket`;
  // a non-zero `macFilter` keeps that vNIC only. Defined with the CLI code (cli/ShowAll.cpp).
  void doShowAll(Orb::U32 socket, Lan::EthAddr const& macFilter);

  // "show guestwatch debug": the whole inventory, or the VM or host held under that collection key (nothing
  // for a key not held), as JSON written to `socket`. Defined with the CLI code (cli/ShowDebug.cpp).
  void doDebugAll(Orb::U32 socket);
  void doDebugVm(Orb::U32 socket, Orb::String8 vmName);
  void doDebugEsx(Orb::U32 socket, Orb::String8 esxName);

  // The port-group machines of every collection that mirror into each status entry.
  PortGroupMirrors& portGroupMirrors() { return portGroupMirrors_; }
  // The VTEP IP resolvers waiting on `status`, by port-group key; made with the first of them.
  Orb::Ptr<PortGroupWaiters> portGroupWaiters(Orb::Ptr<GuestWatch::Status const> const& status);

  // The VM-change trigger: setTrigger arms the event one second ahead unless it is due sooner; when it
  // is due (handleTime), the trigger's generation is bumped.
  void setTrigger();
  void handleTime();

 private:
  Orb::ChildSlot<Agent::AgentCommandRequestDirSm> cliRequestDirSm_;
  Orb::Ptr<ShowGuestWatchAllCallback> showGuestWatchAllCallback_;
  Orb::Ptr<ShowGuestWatchInterfaceCallback> showGuestWatchInterfaceCallback_;
  Orb::Ptr<ShowGuestWatchVmCallback> showGuestWatchVmCallback_;
  Orb::Ptr<ShowGuestWatchDebugCallback> showGuestWatchDebugCallback_;
  std::shared_ptr<VmSmHostIndex> vmSmHostIndex_ = std::make_shared<VmSmHostIndex>();
  VmSmMap vmSm_;
  EsxSmMap esxSm_;
  Orb::ChildSlot<PortGroupCollectionSm> portGroupCollectionSm_;
  Orb::ChildSlot<VxlanSegmentSm> vxlanSegmentSm_;
  DvsSmMap dvsSm_;
  PortGroupMirrors portGroupMirrors_;
  Orb::Ptr<PortGroupWaiters> portGroupWaiters_;
};

// A new session, initialised (show callbacks registered, sessSmInitialized published) and switched on.
inline GuestWatchSessSm::Ptr guestWatchSessSmFactory(GuestWatchSessSm::Inputs const& in) {
  return Orb::make<GuestWatchSessSm>(in);
}

// The VM name and vNIC label of each port a vNIC counters request asks for, kept until its answer's rows
// are written: vCenter's answer names only the ports. One map per process; activity loop only.
struct VnicCounterLabel {
  std::string vmName;
  std::string vnicLabel;
};
// The key of a port asked for on `socket`; the owner is the interface or the VM reference of the command.
// The socket comes first, so that two clients asking for the same port at once keep their own labels.
std::string vnicCounterLabelKey(Orb::U32 socket, std::string const& owner, std::string const& portKey);
void vnicCounterLabelIs(std::string const& key, VnicCounterLabel label);
// Empty texts for a key not held.
VnicCounterLabel vnicCounterLabel(std::string const& key);
// Erases the labels of the request on `socket`, once it is answered or given up.
void vnicCounterLabelsDel(Orb::U32 socket);
std::size_t vnicCounterLabels();

}  // namespace GuestWatch
