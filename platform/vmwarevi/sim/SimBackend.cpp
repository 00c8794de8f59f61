/*
 * Answers the vCenter and vShield backend calls from a shared simulation instead of a server. The
 * vCenter side passes nearly everything on to the simulation, and hands the same seen_ to both the
 * full retrieval and the wait for updates, which ties the two together for one connection. The
 * vShield side reads the loaded scenario directly, apart from the segments. An empty Outcome means
 * success.
 */
#include "platform/vmwarevi/sim/SimBackend.h"

namespace VmwareVI::Sim {

Outcome SimBackend::connect() { return sim_->answers("RetrieveServiceContent"); }

Outcome SimBackend::login(std::string const& username, std::string const& password) {
  // A fault from the simulation goes first, so the name and password are compared only when it has
  // none to report.
  if (auto f = sim_->answers("Login")) return f;
  Scenario const& s = sim_->scenario();
  if (username != s.username || password != s.password)
    return Fault{Fault::Kind::notAuthenticated, "Login",
                 "Cannot complete login due to an incorrect user name or password."};
  return std::nullopt;
}

Outcome SimBackend::checkSession() { return sim_->answers("CurrentTime"); }

Result<Data::Inventory> SimBackend::retrieveInventory() { return sim_->retrieve(seen_); }

Result<Data::Updates> SimBackend::waitForUpdates(double maxWait, Pause& pause) {
  return sim_->waitForUpdates(seen_, maxWait, pause);
}

Result<std::vector<Data::HostHints>> SimBackend::queryNetworkHints(std::vector<Data::HostQuery> const& hosts) {
  std::vector<std::string> keys;
  keys.reserve(hosts.size());
  for (auto const& h : hosts) keys.push_back(h.hostKey);
  return sim_->hints(keys);
}

Outcome SimBackend::logEvent(LogMsg const& msg) { return sim_->logEvent(msg); }

Result<std::map<std::string, OrbDvPortStat>> SimBackend::fetchDvPorts(std::string const& dvsKey,
                                                                      std::vector<std::string> const& portKeys) {
  return sim_->dvPorts(dvsKey, portKeys);
}

Outcome SimVsBackend::login(std::string const& username, std::string const& password) {
  Scenario const& s = sim_->scenario();
  // Checked before the credentials, which mean nothing in a scenario without a vShield part.
  if (!s.hasVshield) return Fault{Fault::Kind::unreachable, "Login", "No vShield manager in sim:" + s.file};
  if (username != s.vsUsername || password != s.vsPassword)
    return Fault{Fault::Kind::notAuthenticated, "Login", "401 Unauthorized"};
  return std::nullopt;
}

Outcome SimVsBackend::heartbeat() { return std::nullopt; }

// Fills only the member of `into` that belongs to `what` and leaves the others alone. The path
// must match exactly; another one leaves the switch and ends in the 404 fault, with `into`
// unchanged.
Outcome SimVsBackend::read(VsDataType what, std::string const& resourcePath, Data::VsConfiguration& into) {
  Data::VsConfiguration const& c = sim_->scenario().vshield;
  auto const served = [&](char const* path) { return resourcePath == path; };
  switch (what) {
    case VsDataType::cluster:
      if (!served("/api/2.0/vdn/map/cluster")) break;
      into.clusters = c.clusters;
      return std::nullopt;
    case VsDataType::multicastAddressRange:
      if (!served("/api/2.0/vdn/config/multicasts")) break;
      into.multicastAddrRanges = c.multicastAddrRanges;
      return std::nullopt;
    case VsDataType::networkScope:
      if (!served("/api/2.0/vdn/scopes")) break;
      into.networkScopes = c.networkScopes;
      return std::nullopt;
    case VsDataType::vniRange:
      if (!served("/api/2.0/vdn/config/segments")) break;
      into.vniRanges = c.vniRanges;
      return std::nullopt;
    case VsDataType::vxlanSegment:
      if (!served("/api/2.0/vdn/virtualwires")) break;
      // Segments change along the timeline, so they come from the simulation; the scenario holds
      // only the list from before the first change.
      into.vxlanSegments = sim_->segments();
      return std::nullopt;
    // These two name no configuration to read, so they end in the 404 fault whatever the path.
    case VsDataType::heartBeat:
    case VsDataType::synchronize:
      break;
  }
  return Fault{Fault::Kind::failed, resourcePath, "404 Not Found"};
}

}  // namespace VmwareVI::Sim
