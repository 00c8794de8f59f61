/*
 * Checks the counters tables character by character, and the label store they take their names
 * from. The helpers build an answer for a fixed socket, register labels under that socket, and
 * compose the expected rows separately from the code under test. The label store outlives a single
 * test, so each test has to remove what it registers.
 */
#include "cli/VnicCounterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/GuestWatchSessSm.h"

namespace GuestWatch {
namespace {

using VmwareVI::OrbDvPortStat;

// Answers and labels must share this socket, or the tables would find no names.
constexpr Orb::U32 kSocket = 7;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

struct Port {
  char const* key;
  OrbDvPortStat stat;
};

// The owner the tables look labels up under is `intf` for the interface table and `vm` for the VM
// table, so a test sets the one its table reads.
VmwareVI::FetchDvPortResponse::Ptr answer(std::vector<Port> const& ports, char const* intf = "Ethernet1",
                                          char const* vm = "") {
  VmwareVI::FetchDvPortResponse::Ptr const r(new VmwareVI::FetchDvPortResponse("FetchDvPortResponse"));
  r->socketIs(kSocket);
  r->intfIs(intf);
  r->vmIs(vm);
  for (auto const& p : ports) r->dvPortStatIs(p.key, p.stat);
  return r;
}

// The statistics are filled in the order packets out, packets in, bytes out, bytes in; `in` and
// `out` leave the other direction at zero.
OrbDvPortStat in(std::uint64_t packets, std::uint64_t bytes) { return {{}, {packets, 0, 0}, 0, bytes}; }
OrbDvPortStat out(std::uint64_t packets, std::uint64_t bytes) { return {{packets, 0, 0}, {}, bytes, 0}; }

struct Labels : ::testing::Test {
  // Runs after each test of the fixture, even a failed one, so no labels leak into the test that
  // expects the store to be empty.
  ~Labels() override { vnicCounterLabelsDel(kSocket); }
  void label(char const* owner, char const* port, char const* vm, char const* nic) {
    vnicCounterLabelIs(vnicCounterLabelKey(kSocket, owner, port), {vm, nic});
  }
};

// Header and rows are 110 characters: names in 20 + 20, the cells right-aligned in 35 + 35.
char const kHeader[] =
    "VM Name             vNic                                   Input Pkt/Byte/%                  Output Pkt/Byte/%\n";

// A row as the client sees it: names left-aligned in 20 + 20, the cells right-aligned in 35 + 35.
std::string line(std::string name, std::string label, std::string inCell, std::string outCell) {
  name.resize(std::max<std::size_t>(name.size(), 20), ' ');
  label.resize(std::max<std::size_t>(label.size(), 20), ' ');
  // Cells must not be longer than 35 characters, since the unsigned subtraction would wrap. Names
  // over 20 are kept whole and lengthen the line, as in the real table.
  return name + label + std::string(35 - inCell.size(), ' ') + inCell + std::string(35 - outCell.size(), ' ') +
         outCell + "\n";
}

// In the first case the totals 40 and 4000 give widths 3 and 5, hence " 30/ 3000/ 75.0". In the
// widths case 1000 + 200 + 27 makes 1227, and 7 of 1234 packets rounds to 0.6. In the case with an
// output count that is not valid, the other port's 100 bytes are enough for shares by packets, 1
// and 3 of 4, though the byte total shows 0.
TEST_F(Labels, InterfaceTables) {
  struct Case {
    char const* what;
    std::vector<Port> ports;
    std::vector<std::string> rows;  // after the header, before the empty line
  } const cases[] = {
      {"shares of the packets: 75.0 and 25.0; no output bytes, so even shares",
       {{"12", in(30, 3000)}, {"13", in(10, 1000)}},
       {line("vm-a", "Network adapter 1", " 30/ 3000/ 75.0", " 0/ 0/ 50.0"),
        line("vm-b", "nic 2", " 10/ 1000/ 25.0", " 0/ 0/ 50.0"),
        line("Summary", "", " 40/ 4000/100.0", " 0/ 0/100.0")}},
      {"no bytes: a third each, summed in single precision to 100.0",
       {{"12", in(1, 0)}, {"13", in(1, 0)}, {"14", in(1, 0)}},
       {line("vm-a", "Network adapter 1", " 1/ 0/ 33.3", " 0/ 0/ 33.3"),
        line("vm-b", "nic 2", " 1/ 0/ 33.3", " 0/ 0/ 33.3"), line("", "", " 1/ 0/ 33.3", " 0/ 0/ 33.3"),
        line("Summary", "", " 3/ 0/100.0", " 0/ 0/100.0")}},
      {"widths follow the column's total: 7 under 1234",
       {{"12", in(7, 1)}, {"13", {{}, {1000, 200, 27}, 0, 1}}},
       {line("vm-a", "Network adapter 1", "    7/ 1/  0.6", " 0/ 0/ 50.0"),
        line("vm-b", "nic 2", " 1227/ 1/ 99.4", " 0/ 0/ 50.0"), line("Summary", "", " 1234/ 2/100.0", " 0/ 0/100.0")}},
      {"an output byte count not valid: shown 0, and the total is 0 in width 2",
       {{"12", out(1, kTopBit | 5)}, {"13", out(3, 100)}},
       {line("vm-a", "Network adapter 1", " 0/ 0/ 50.0", " 1/ 0/ 25.0"),
        line("vm-b", "nic 2", " 0/ 0/ 50.0", " 3/100/ 75.0"), line("Summary", "", " 0/ 0/100.0", " 4/ 0/100.0")}},
      {"no statistics", {}, {line("Summary", "", " 0/ 0/  0.0", " 0/ 0/  0.0")}},
  };
  for (auto const& c : cases) {
    // Ports 12 and 13 get labels; port 14 is left without one to show that its row appears with
    // blank names.
    label("Ethernet1", "12", "vm-a", "Network adapter 1");
    label("Ethernet1", "13", "vm-b", "nic 2");
    std::string expected = kHeader;
    for (auto const& r : c.rows) expected += r;
    // The table ends with an empty line after the summary.
    expected += "\n";
    EXPECT_EQ(interfaceCounterTable(*answer(c.ports)), expected) << c.what;
  }
  // 110 characters and the newline.
  EXPECT_EQ(std::string(kHeader).size(), 111U);
}

// The name has 24 characters, so it moves the rest of its row right by four. The percent sign in
// "100% nic" must come out unchanged, which it would not if names were used as a format. The same
// port is labelled under both owners because each table looks under its own.
TEST_F(Labels, NamesArePaddedAsDataAndLongOnesShiftTheRow) {
  label("Ethernet1", "12", "a-vm-name-longer-than-20", "100% nic");
  label("vm-7", "12", "a-vm-name-longer-than-20", "100% nic");
  EXPECT_EQ(interfaceCounterTable(*answer({{"12", in(1, 1)}})),
            kHeader + line("a-vm-name-longer-than-20", "100% nic", " 1/ 1/100.0", " 0/ 0/100.0") +
                line("Summary", "", " 1/ 1/100.0", " 0/ 0/100.0") + "\n");
  EXPECT_EQ(vmCounterTable(*answer({{"12", in(1, 1)}}, "", "vm-7")),
            line("a-vm-name-longer-than-20", "100% nic", " 1/ 1", " 0/ 0"));
}

// Each width comes from the cell's own value: 12 takes 3 characters and 345 takes 4, giving " 12/
// 345". The top bit plus 9 is 9223372036854775817, printed for input and replaced by 0 for output.
TEST_F(Labels, VmRows) {
  struct Case {
    char const* what;
    OrbDvPortStat stat;
    char const* in;
    char const* out;
  } const cases[] = {
      {"all zero", {}, " 0/ 0", " 0/ 0"},
      {"12 packets of 345 bytes in", in(12, 345), " 12/ 345", " 0/ 0"},
      {"the output byte count's top bit gives 0; the input one is written in full",
       {{}, {}, kTopBit | 9, kTopBit | 9},
       " 0/ 9223372036854775817",
       " 0/ 0"},
      {"the three packet classes are summed", {{10, 20, 30}, {}, 0, 0}, " 0/ 0", " 60/ 0"},
  };
  for (auto const& c : cases) {
    label("vm-7", "12", "vm-a", "Network adapter 1");
    EXPECT_EQ(vmCounterTable(*answer({{"12", c.stat}}, "", "vm-7")), line("vm-a", "Network adapter 1", c.in, c.out))
        << c.what;
  }
  // An answer without ports gives no text at all, not even a line end.
  EXPECT_EQ(vmCounterTable(*answer({}, "", "vm-7")), "");
  EXPECT_EQ(vmCounterHeading(),
            "VM Name             vNic                                     Input Pkt/Byte                    Output "
            "Pkt/Byte\n");
}

// Sockets 1 and 12 begin with the same digit, so deleting by a bare text prefix of the key would
// take both. Deleting for 1 must leave 12 and 2 alone.
TEST(VnicCounterLabels, AnotherSocketsLabelsStay) {
  vnicCounterLabelIs(vnicCounterLabelKey(1, "Ethernet1", "12"), {"vm-a", "nic"});
  vnicCounterLabelIs(vnicCounterLabelKey(12, "Ethernet1", "12"), {"vm-b", "nic"});
  vnicCounterLabelIs(vnicCounterLabelKey(2, "Ethernet1", "12"), {"vm-c", "nic"});
  vnicCounterLabelsDel(1);
  // Looking up a deleted label gives an empty name rather than a failure.
  EXPECT_EQ(vnicCounterLabel(vnicCounterLabelKey(1, "Ethernet1", "12")).vmName, "");
  EXPECT_EQ(vnicCounterLabel(vnicCounterLabelKey(12, "Ethernet1", "12")).vmName, "vm-b");
  EXPECT_EQ(vnicCounterLabel(vnicCounterLabelKey(2, "Ethernet1", "12")).vmName, "vm-c");
  vnicCounterLabelsDel(12);
  vnicCounterLabelsDel(2);
  // Counts the labels of every socket, so it also fails if another test in the same run left some
  // behind.
  EXPECT_EQ(vnicCounterLabels(), 0U);
}

}  // namespace
}  // namespace GuestWatch
