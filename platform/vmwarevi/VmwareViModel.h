#pragma once

// The generated model of the library: inventory, requests and responses, settings and statuses, vShield.
#include "VmwareViInventory.h"
#include "VmwareViRequests.h"
#include "VmwareViStatus.h"
#include "VmwareViVs.h"
