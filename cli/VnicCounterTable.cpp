#include "cli/VnicCounterTable.h"

#include <cstdio>
#include <string_view>

#include "common/StringHelpers.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

using Stat = VmwareVI::OrbDvPortStat;

// The top bit marks an output byte count as not valid. Input byte counts are not tested for it and
// are printed in full.
constexpr std::uint64_t kNotValid = std::uint64_t{1} << 63;

std::uint64_t packetsOut(Stat const& s) { return s.packetsOut[0] + s.packetsOut[1] + s.packetsOut[2]; }
std::uint64_t packetsIn(Stat const& s) { return s.packetsIn[0] + s.packetsIn[1] + s.packetsIn[2]; }
std::uint64_t bytesOut(Stat const& s) { return (s.bytesOut & kNotValid) ? 0 : s.bytesOut; }

// Names are data, never part of a format.
void pad(std::string& out, std::string_view text, std::size_t width, bool right) {
  // A longer text is neither cut nor padded and pushes the rest of the row right; the comparison
  // keeps the unsigned subtraction from wrapping.
  std::string const blanks(text.size() < width ? width - text.size() : 0, ' ');
  if (right) out += blanks;
  out += text;
  if (!right) out += blanks;
}

void row(std::string& out, std::string_view name, std::string_view label, std::string_view in,
         std::string_view outCell) {
  pad(out, name, 20, false);
  pad(out, label, 20, false);
  pad(out, in, 35, true);
  pad(out, outCell, 35, true);
  out += '\n';
}

// One more than the digits, so a blank precedes even the widest number: 1234 gives 5 and 0 gives
// 2.
int fieldWidth(std::uint64_t total) { return numberOfDigits(total) + 1; }

std::string cell(int packetsWidth, std::uint64_t packets, int bytesWidth, std::uint64_t bytes) {
  // Large enough for the longest cell: two 64-bit numbers of 20 digits in width 21, the slash and
  // the terminator take 44 bytes.
  char text[64];
  std::snprintf(text, sizeof(text), "%*llu/%*llu", packetsWidth, static_cast<unsigned long long>(packets), bytesWidth,
                static_cast<unsigned long long>(bytes));
  return text;
}

std::string cell(int packetsWidth, std::uint64_t packets, int bytesWidth, std::uint64_t bytes, float share) {
  char text[16];
  // Width 5 with one decimal lines up shares to 100: 75.0 becomes "/ 75.0" and 100.0 becomes
  // "/100.0".
  std::snprintf(text, sizeof(text), "/%5.1f", static_cast<double>(share));
  return cell(packetsWidth, packets, bytesWidth, bytes) + text;
}

// Must build the same key as the command did, from socket, interface or VM reference, and port
// key; otherwise the row has no names.
std::string labelKey(VmwareVI::FetchDvPortResponse const& answer, std::string const& owner, Orb::String8 const& port) {
  return vnicCounterLabelKey(answer.socket(), owner, port.stringValue());
}

// One direction of the interface table: its totals and each port's share of them.
struct Direction {
  std::uint64_t packets = 0;
  std::uint64_t bytes = 0;
  bool bytesValid = true;
  // Stays true while no valid count above zero has been added, so a count marked not valid does
  // not clear it.
  bool allBytesZero = true;
  float shareSum = 0.0F;

  void add(std::uint64_t p, std::uint64_t rawBytes, bool notValid) {
    packets += p;
    if (notValid) bytesValid = false;
    bytes += rawBytes;
    if (rawBytes != 0 && !notValid) allBytesZero = false;
  }
  std::uint64_t shownBytes(bool modulo63) const {
    // One port with a count that is not valid makes the whole total 0, whatever the other ports
    // counted.
    if (!bytesValid) return 0;
    // Sums of valid output counts can reach the top bit; it is masked off, so the total stays
    // below 2^63.
    return modulo63 ? bytes & ~kNotValid : bytes;
  }
  float share(std::uint64_t p, std::size_t ports) const {
    // Without any bytes the ports share evenly, whatever their packets: three ports get 33.3 each.
    // It is called once per port row, so `ports` is not zero here.
    if (allBytesZero) return 100.0F / static_cast<float>(ports);
    // A share of nothing is nothing.
    if (packets == 0) return 0.0F;
    // Shares are of packets, not bytes: 30 of 40 packets give 75.0.
    return 100.0F * static_cast<float>(p) / static_cast<float>(packets);
  }
};

}  // namespace

std::string interfaceCounterTable(VmwareVI::FetchDvPortResponse const& answer) {
  std::string const owner = answer.intf().stringValue();
  GW_TRACE(8, "IntfName: " << owner);
  Direction in;
  Direction out;
  for (auto it = answer.dvPortStatIteratorConst(); it; ++it) {
    Stat const& s = it.value();
    in.add(packetsIn(s), s.bytesIn, false);
    out.add(packetsOut(s), s.bytesOut, (s.bytesOut & kNotValid) != 0);
  }
  GW_TRACE(8, "totalOutPkts: " << out.packets);
  GW_TRACE(8, "totalInPkts: " << in.packets);
  std::uint64_t const inBytes = in.shownBytes(false);
  std::uint64_t const outBytes = out.shownBytes(true);
  // Widths come from the totals, which are normally the longest numbers of their columns. They are
  // minimums: if the output byte total is shown as 0, its width is 2 and a row's 100 still prints
  // in full.
  int const inPacketsWidth = fieldWidth(in.packets);
  int const inBytesWidth = fieldWidth(inBytes);
  int const outPacketsWidth = fieldWidth(out.packets);
  int const outBytesWidth = fieldWidth(outBytes);
  std::size_t const ports = answer.dvPortStats();

  std::string table;
  row(table, "VM Name", "vNic", "Input Pkt/Byte/%", "Output Pkt/Byte/%");
  for (auto it = answer.dvPortStatIteratorConst(); it; ++it) {
    Stat const& s = it.value();
    std::uint64_t const outPackets = packetsOut(s);
    std::uint64_t const inPackets = packetsIn(s);
    GW_TRACE(8, "allOutPkts: " << outPackets);
    GW_TRACE(8, "allOutOctets: " << bytesOut(s));
    GW_TRACE(8, "allInPkts: " << inPackets);
    GW_TRACE(8, "allInOctets: " << s.bytesIn);
    float const inShare = in.share(inPackets, ports);
    float const outShare = out.share(outPackets, ports);
    std::string const key = labelKey(answer, owner, it.key());
    GW_TRACE(8, "PortKey: " << key);
    // A port without a label still gets its row, with both names blank.
    VnicCounterLabel const label = vnicCounterLabel(key);
    row(table, label.vmName, label.vnicLabel, cell(inPacketsWidth, inPackets, inBytesWidth, s.bytesIn, inShare),
        cell(outPacketsWidth, outPackets, outBytesWidth, bytesOut(s), outShare));
    in.shareSum += inShare;
    out.shareSum += outShare;
  }
  // 40 spans the two name columns. The percentage is the sum of the rows' shares, so it is 0.0
  // when there are no ports.
  pad(table, "Summary", 40, false);
  pad(table, cell(inPacketsWidth, in.packets, inBytesWidth, inBytes, in.shareSum), 35, true);
  pad(table, cell(outPacketsWidth, out.packets, outBytesWidth, outBytes, out.shareSum), 35, true);
  table += "\n\n";
  return table;
}

std::string vmCounterHeading() {
  std::string text;
  row(text, "VM Name", "vNic", "Input Pkt/Byte", "Output Pkt/Byte");
  return text;
}

// The columns line up with vmCounterHeading, which is written separately. Without ports the result
// is empty.
std::string vmCounterTable(VmwareVI::FetchDvPortResponse const& answer) {
  std::string const owner = answer.vm().stringValue();
  GW_TRACE(8, "vmRef: " << owner);
  std::string table;
  for (auto it = answer.dvPortStatIteratorConst(); it; ++it) {
    GW_TRACE(7, "PortKey: " << it.key());
    std::string const key = labelKey(answer, owner, it.key());
    GW_TRACE(7, "Key: " << key);
    Stat const& s = it.value();
    std::uint64_t const inPackets = packetsIn(s);
    std::uint64_t const outPackets = packetsOut(s);
    VnicCounterLabel const label = vnicCounterLabel(key);
    row(table, label.vmName, label.vnicLabel, cell(fieldWidth(inPackets), inPackets, fieldWidth(s.bytesIn), s.bytesIn),
        cell(fieldWidth(outPackets), outPackets, fieldWidth(bytesOut(s)), bytesOut(s)));
  }
  return table;
}

}  // namespace GuestWatch
