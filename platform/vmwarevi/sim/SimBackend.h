#pragma once

#include <memory>

#include "platform/vmwarevi/Backend.h"
#include "platform/vmwarevi/sim/Simulation.h"

namespace VmwareVI::Sim {

// One connection to the simulated vCenter of a scenario.
class SimBackend : public Backend {
 public:
  explicit SimBackend(std::shared_ptr<Simulation> simulation) : sim_(std::move(simulation)) {}

  Outcome connect() override;
  Outcome login(std::string const& username, std::string const& password) override;
  Outcome checkSession() override;
  Result<Data::Inventory> retrieveInventory() override;
  Result<Data::Updates> waitForUpdates(double maxWait, Pause& pause) override;
  Result<std::vector<Data::HostHints>> queryNetworkHints(std::vector<Data::HostQuery> const& hosts) override;
  Outcome logEvent(LogMsg const& msg) override;
  Result<std::map<std::string, OrbDvPortStat>> fetchDvPorts(std::string const& dvsKey,
                                                            std::vector<std::string> const& portKeys) override;

 private:
  std::shared_ptr<Simulation> sim_;
  std::size_t seen_ = 0;
};

// One connection to the simulated vShield manager of a scenario. It reads each kind of configuration from
// the resource the manager serves it at.
class SimVsBackend : public VsBackend {
 public:
  explicit SimVsBackend(std::shared_ptr<Simulation> simulation) : sim_(std::move(simulation)) {}

  Outcome login(std::string const& username, std::string const& password) override;
  Outcome heartbeat() override;
  Outcome read(VsDataType what, std::string const& resourcePath, Data::VsConfiguration& into) override;

 private:
  std::shared_ptr<Simulation> sim_;
};

}  // namespace VmwareVI::Sim
