#pragma once

#include <utility>

#include "platform/ledger/EntityManager.h"
#include "platform/ledger/Mounter.h"

namespace AgentBase {

// Base of every agent the framework runs. Before the stages the framework sets the slice id, the cell
// path and the entity manager; then it calls doPreInit and doInit once each, in that order, on the
// activity loop, and doMountsComplete follows when the agent's mount group has completed.
class CAgent : public Ledger::Mounter {
 public:
  using Ptr = Orb::Ptr<CAgent>;

  explicit CAgent(Orb::Name name) : Ledger::Mounter(std::move(name)) {}

  Orb::String8 const& sliceId() const { return sliceId_; }
  void sliceIdIs(Orb::String8 const& id) { sliceId_ = id; }
  Orb::String8 const& cellPath() const { return cellPath_; }
  void cellPathIs(Orb::String8 const& path) { cellPath_ = path; }
  Ledger::EntityManager::Ptr const& entityManager() const { return entityManager_; }
  void entityManagerIs(Ledger::EntityManager::Ptr const& em) { entityManager_ = em; }

  // The name under which the agent is known to the state database.
  Orb::String8 const& agentLedgerName() const { return agentLedgerName_; }
  void agentLedgerNameIs(Orb::String8 const& name) { agentLedgerName_ = name; }

  virtual void doPreInit() {}
  virtual void doInit() {}

  char const* orbTypeName() const override { return "AgentBase::CAgent"; }

 private:
  Orb::String8 sliceId_;
  Orb::String8 cellPath_;
  Ledger::EntityManager::Ptr entityManager_;
  Orb::String8 agentLedgerName_;
};

}  // namespace AgentBase
