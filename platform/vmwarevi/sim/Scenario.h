#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vmwarevi/DvPortStat.h"
#include "platform/vmwarevi/VsData.h"
#include "platform/vmwarevi/sim/Model.h"
#include "platform/vmwarevi/sim/ScenarioError.h"

namespace VmwareVI::Sim {

// A change of the simulated inventory, `at` seconds after the simulation started.
struct Change {
  double at;
  Data::Update update;
};

// The counters vCenter reports for a distributed port from `at` seconds after the start on.
struct PortCounters {
  double at;
  std::string dvsKey;
  std::string portKey;
  OrbDvPortStat stat;
};

// From `at` seconds after the start, the host's NIC `hint.pnicKey` has the neighbour `hint` (none when
// its device ids are empty).
struct Recabling {
  double at;
  std::string hostKey;
  Data::PnicHint hint;
};

// vCenter answers nothing from `from` until `until` seconds after the start.
struct Outage {
  double from;
  double until;
};

// The vShield manager's segments from `at` seconds after the start on.
struct SegmentsChange {
  double at;
  std::vector<Data::VxlanSegment> segments;
};

// A scenario file, read and checked: the inventory at the start, every change the timeline makes to it,
// the cabling of the hosts' uplinks and the vShield manager's configuration. Immutable once loaded.
struct Scenario {
  std::string file;
  std::string username;
  std::string password;
  // Where the messages posted to vCenter are written, one JSON object a line; empty: nowhere.
  std::string eventLog;
  Model initial;
  std::vector<Change> changes;         // in time order
  std::vector<Outage> outages;         // in time order
  std::vector<PortCounters> counters;  // in time order
  // The neighbours of each host's physical NICs, by host key (hosts the timeline adds included).
  std::unordered_map<std::string, std::vector<Data::PnicHint>> cabling;
  std::vector<Recabling> recablings;  // in time order
  bool hasVshield = false;
  std::string vsUsername;
  std::string vsPassword;
  Data::VsConfiguration vshield;
  // The timeline's segment changes, each the whole list (vshield's holds before the first).
  std::vector<SegmentsChange> segmentChanges;  // in time order
};

// Reads a scenario file; a malformed one raises a ScenarioError naming the file, the place and the reason.
std::shared_ptr<Scenario const> loadScenario(std::string const& file);

}  // namespace VmwareVI::Sim
