#pragma once

#include <memory>
#include <string>

#include "platform/vmwarevi/sim/Simulation.h"

// The simulated backends: a URL "sim:FILE" names the scenario FILE (a path as the process sees it).
namespace VmwareVI::Sim {

// Registers the "sim" scheme for vCenter and vShield URLs. Call once at start; calling again is harmless.
void registerBackends();

// The running simulation of the scenario file, started (the file read) by the first call for it; every
// connection to that file shares it. Raises ScenarioError for a file that cannot be used.
std::shared_ptr<Simulation> simulation(std::string const& file);

// Tests: forgets the running simulations, so that the next connection starts its scenario afresh.
void forgetSimulations();

}  // namespace VmwareVI::Sim
