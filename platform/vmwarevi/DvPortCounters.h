#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "platform/vmwarevi/DvPortStat.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViRequests.h"

// A CLI request for distributed-port counters on its way through a vCenter connection's worker, and the
// answer it enters in the inventory for the CLI. Every accepted request is answered: with the counters,
// or with the reason vCenter gave none.
namespace VmwareVI {

// What the worker needs of the request, read on the loop when it is queued.
struct DvPortAsk {
  Orb::U32 socket = 0;
  std::string targetCallback;
  std::string intf;
  std::string vm;
  std::string dvsKey;
  std::vector<std::string> portKeys;
};

DvPortAsk dvPortAskOf(RefreshDvPortRequest const& request);

// Holds the request's CLI socket open past its command (loop thread), and closes it when the request is
// dropped before its work was taken up (the queue is dropped on the loop thread).
class HeldSocket {
 public:
  explicit HeldSocket(Orb::U32 fd);
  ~HeldSocket();
  HeldSocket(HeldSocket const&) = delete;
  HeldSocket& operator=(HeldSocket const&) = delete;
  // Worker thread: from now on the answer closes the socket.
  void taken() { taken_ = true; }

 private:
  Orb::U32 fd_;
  std::atomic<bool> taken_{false};
};

// Loop thread: enters the answer under a fresh id, process-wide; without an inventory the socket is closed.
void dvPortCountersIs(VI* vi, DvPortAsk const& ask, std::map<std::string, OrbDvPortStat> const& counters);
void dvPortFailureIs(VI* vi, DvPortAsk const& ask, std::string const& reason);

}  // namespace VmwareVI
