#include "platform/vmwarevi/sim/Sim.h"

#include <map>
#include <mutex>

#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/Url.h"
#include "platform/vmwarevi/sim/SimBackend.h"

namespace VmwareVI::Sim {

namespace {

struct Running {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Simulation>> byFile;
};

Running& running() {
  static Running* const r = new Running;
  return *r;
}

// A backend of type B on the simulation the URL names; a file that cannot be used fails the connection.
// There is no TLS to set up.
template <class Base, class B>
Result<std::unique_ptr<Base>> make(std::string const& url, TlsSettings const&) {
  try {
    return std::unique_ptr<Base>(new B(simulation(urlRest(url))));
  } catch (ScenarioError const& e) {
    return Fault{Fault::Kind::unreachable, "Connect", e.what()};
  }
}

}  // namespace

void registerBackends() {
  backendFactoryIs("sim", make<Backend, SimBackend>);
  vsBackendFactoryIs("sim", make<VsBackend, SimVsBackend>);
}

std::shared_ptr<Simulation> simulation(std::string const& file) {
  Running& r = running();
  std::lock_guard lock(r.mutex);
  auto& sim = r.byFile[file];
  if (!sim) sim = std::make_shared<Simulation>(loadScenario(file));
  return sim;
}

void forgetSimulations() {
  Running& r = running();
  std::lock_guard lock(r.mutex);
  r.byFile.clear();
}

}  // namespace VmwareVI::Sim
