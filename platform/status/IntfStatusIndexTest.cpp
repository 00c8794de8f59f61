// The interface-entry index answers what a walk of the whole collection would, whatever changed the status.
#include <gtest/gtest.h>
#include <jansson.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/orb/Json.h"
#include "platform/orb/JsonOwner.h"
#include "platform/status/Status.h"

namespace {

using GuestWatch::IntfStatus;
using GuestWatch::Status;

std::vector<std::string> names(std::vector<IntfStatus::Ptr> const& entries) {
  std::vector<std::string> out;
  for (auto const& e : entries) out.push_back(e->name().stringValue());
  return out;
}

// What a walk of every entry finds, in the collection's order.
std::vector<std::string> walk(Status& status, std::function<bool(IntfStatus&)> const& pick) {
  std::vector<std::string> out;
  for (auto it = status.intfStatusIterator(); it; ++it)
    if (pick(*it)) out.push_back(it.key().stringValue());
  return out;
}

bool holds(IntfStatus& e, Lan::EthAddr const& mac) {
  for (auto s = e.portGroupSegmentIterator(); s; ++s)
    if (s->vmEntry(mac)) return true;
  return false;
}

Lan::EthAddr mac(int i) { return Lan::EthAddr({0, 0x50, 0x56, 0, 0, static_cast<Orb::U8>(i)}); }
Orb::Name intfName(int i) { return "Ethernet" + std::to_string(i); }
Orb::Name host(int i) { return "host-" + std::to_string(i); }
Orb::Name pg(int i) { return "dvportgroup-" + std::to_string(i); }

void expectAsWalk(Status& status, int hosts, int macs, int pgs) {
  auto const& index = status.intfStatusIndex();
  for (int h = 0; h < hosts; ++h) {
    EXPECT_EQ(names(index.tiedTo({host(h)})),
              walk(status, [&](IntfStatus& e) { return Orb::Name(e.hostRef()) == host(h); }))
        << host(h);
    EXPECT_EQ(names(index.tiedTo({host(h), host((h + 1) % hosts)})), walk(status, [&](IntfStatus& e) {
                return Orb::Name(e.hostRef()) == host(h) || Orb::Name(e.hostRef()) == host((h + 1) % hosts);
              }));
  }
  for (int m = 0; m < macs; ++m)
    EXPECT_EQ(names(index.holding(mac(m))), walk(status, [&](IntfStatus& e) { return holds(e, mac(m)); })) << m;
  for (int p = 0; p < pgs; ++p)
    EXPECT_EQ(names(index.holdingSegment(pg(p))),
              walk(status, [&](IntfStatus& e) { return bool(e.portGroupSegment(pg(p))); }))
        << pg(p);
}

// Every way the agent changes the status, in random order: tying and untying entries, entries removed and
// entered again (with their segments, or ready-made), segments and VM entries coming and going.
TEST(IntfStatusIndexTest, AnswersAsAWalkOfEveryEntryAfterEachChange) {
  constexpr int kIntfs = 12, kHosts = 4, kMacs = 6, kPgs = 3;
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "index made first" : "index made on a filled status");
    Status::Ptr const status(new Status("slice1"));
    if (early) status->intfStatusIndex();
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % n); };
    for (int step = 0; step < 3000; ++step) {
      Orb::Name const name = intfName(pick(kIntfs));
      auto entry = status->intfStatus(name);
      switch (pick(8)) {
        case 0:
          status->intfStatusIs(name)->hostRefIs(host(pick(kHosts)));
          break;
        case 1:
          if (entry) entry->hostRefIs(pick(4) == 0 ? Orb::String8() : Orb::String8(host(pick(kHosts))));
          break;
        case 2:
          status->intfStatusDel(name);
          break;
        case 3:
          if (entry) {
            // Removed and entered again as a ready-made entry that keeps its host, segments and VM entries.
            status->intfStatusDel(name);
            status->intfStatusIs(name, entry);
          }
          break;
        case 4:
          if (entry) entry->portGroupSegmentDel(pg(pick(kPgs)));
          break;
        case 5:
        case 6:
          if (entry)
            entry->portGroupSegmentIs(pg(pick(kPgs)), GuestWatch::PortGroup::PtrConst())
                ->vmEntryIs(mac(pick(kMacs)), "vm");
          break;
        case 7:
          if (entry)
            if (auto const segment = entry->portGroupSegment(pg(pick(kPgs)))) segment->vmEntryDel(mac(pick(kMacs)));
          break;
      }
      if (!early && step == 1500) status->intfStatusIndex();
      if (early || step >= 1500) expectAsWalk(*status, kHosts, kMacs, kPgs);
      if (HasFailure()) FAIL() << "after step " << step;
    }
  }
}

// A status loaded from its saved form is indexed as it stands.
TEST(IntfStatusIndexTest, IndexesWhatALoadEnters) {
  Status::Ptr const saved(new Status("slice1"));
  auto const e = saved->intfStatusIs("Ethernet2");
  e->hostRefIs("host-1");
  e->portGroupSegmentIs("dvportgroup-1", GuestWatch::PortGroup::PtrConst())->vmEntryIs(mac(1), "vm");
  Status::Ptr const loaded(new Status("slice1"));
  loaded->intfStatusIndex();
  Orb::JsonOwner const form(Orb::dumpJson(*saved));
  loaded->orbLoadAttributes(form.get());
  EXPECT_EQ(names(loaded->intfStatusIndex().tiedTo({"host-1"})), std::vector<std::string>{"Ethernet2"});
  EXPECT_EQ(names(loaded->intfStatusIndex().holding(mac(1))), std::vector<std::string>{"Ethernet2"});
}

}  // namespace
