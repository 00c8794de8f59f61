#pragma once

#include "platform/agentfw/CAgentModel.h"

namespace AgentBase {

// Base of every agent the framework runs. Before the stages the framework sets the slice id, the cell
// path and the entity manager; then it calls doPreInit and doInit once each, in that order, on the
// activity loop, and doMountsComplete follows when the agent's mount group has completed.
class CAgent : public CAgentModel {
 public:
  using Ptr = Orb::Ptr<CAgent>;

  using CAgentModel::CAgentModel;

  virtual void doPreInit() {}
  virtual void doInit() {}
};

}  // namespace AgentBase
