#pragma once

// The generated model of the library: inventory, requests and responses, settings and statuses, vShield.
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViRequests.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/VmwareViVs.h"
