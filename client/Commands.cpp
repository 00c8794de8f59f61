/*
 * Holds the table of commands and derives the help, the usage lines and the form checks' messages
 * for them. checkCommand() splits the words as the agent does, picks the family from the leading
 * words and then tests the rest of the form. nothingFor() splits the same way but indexes the
 * words without testing their number, so it has to be given words that checkCommand() accepted,
 * with the family it found.
 */
#include "client/Commands.h"

#include "client/TableText.h"

namespace Client {

namespace {

struct Entry {
  Family family;
  CommandForm form;
};

// Built at the first call and kept, so the references handed out stay valid. The order counts: it
// is the help's order, and the first entry of a usage group is the one that gets the "usage: "
// heading.
std::vector<Entry> const& entries() {
  static std::vector<Entry> const kEntries{
      {Family::showAll, {"show guestwatch all", "the VMs behind each interface, as a table"}},
      {Family::showAll, {"show guestwatch all mac MAC-ADDRESS", "the VM with that vNIC MAC address, field by field"}},
      {Family::debug, {"show guestwatch debug all", "the agent's whole vCenter inventory (JSON)"}},
      {Family::debug, {"show guestwatch debug vm VM-REFERENCE", "one VM of the inventory, e.g. vm-12 (JSON)"}},
      {Family::debug,
       {"show guestwatch debug esx HOST-REFERENCE", "one ESX host of the inventory, e.g. host-3 (JSON)"}},
      {Family::interface,
       {"show guestwatch interface INTERFACE PORT-CHANNEL|None vnic counters",
        "vCenter's port counters of the vNICs behind an interface"}},
      {Family::interface,
       {"show guestwatch interface INTERFACE PORT-CHANNEL|None vnic summary", "not available yet (answers TBD)"}},
      {Family::vm,
       {"show guestwatch vm \"VM-REFERENCE\" INTERFACE True|False VNIC-LABEL vnic counters",
        "vCenter's port counters of one vNIC (True: with the heading)"}},
      {Family::vxlanPool,
       {"show guestwatch vxlan segment pool TRANSPORT-ZONE", "a transport zone's segments, hosts and VTEPs"}},
      {Family::vxlanVm, {"show guestwatch vxlan vm", "each VXLAN segment's VMs per VTEP address"}},
      {Family::dump, {"dump PATH", "the state database below PATH (JSON; passwords masked)"}},
      {Family::dump, {"dump agents/SLICE", "a slice's agent and what it holds in memory (JSON)"}},
      {Family::dump, {"dump", "the session slices and their processes (JSON)"}},
  };
  return kEntries;
}

// The two vxlan commands share one usage.
Family usageGroup(Family f) { return f == Family::vxlanVm ? Family::vxlanPool : f; }

// The first form follows "usage: " and later ones follow seven blanks, so that they line up;
// `dump` gets three such lines.
std::string usageOf(Family family) {
  std::string usage;
  for (auto const& e : entries())
    if (usageGroup(e.family) == usageGroup(family))
      usage += std::string(usage.empty() ? "usage: " : "       ") + e.form.syntax + "\n";
  return usage;
}

// The words as the agent reads them: the client's words joined by blanks, split at each blank.
std::vector<std::string> split(std::vector<std::string> const& words) {
  // A word with blanks of its own comes apart here: "Network adapter 1" counts as three words in
  // the checks below.
  std::string joined;
  for (auto const& w : words) joined += (joined.empty() ? "" : " ") + w;
  std::vector<std::string> out;
  // `<=` lets an empty text still give one empty word, and a trailing blank an empty last one. The
  // result therefore has at least one element, which familyOf() needs for w[0]. Two blanks in a
  // row give an empty word between them.
  for (std::size_t start = 0; start <= joined.size();) {
    // After the last word find() returns npos; the minimum turns that into the text's end, and
    // `start` then moves past the size and ends the loop.
    std::size_t const end = std::min(joined.find(' ', start), joined.size());
    out.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Three characters mean at least one between the quotes, so a bare pair of quotes does not pass. A
// quoted reference with a blank inside fails as well, having been split before.
bool quoted(std::string const& w) { return w.size() >= 3 && w.front() == '"' && w.back() == '"'; }

// What is wrong with the form of a command of `family`; empty when nothing.
std::string wrongForm(Family family, std::vector<std::string> const& w) {
  std::size_t const n = w.size();
  switch (family) {
    case Family::showAll:
      if (n == 3 || (n == 5 && w[3] == "mac" && !w[4].empty())) return "";
      return n == 4 && w[3] == "mac" ? "mac needs a MAC address"
                                     : "show guestwatch all takes nothing or mac MAC-ADDRESS";
    case Family::debug:
      if (n == 4 && w[3] == "all") return "";
      // More than five words pass, and nothingFor() repeats all of them from the fifth on as the
      // reference.
      if (n >= 5 && (w[3] == "vm" || w[3] == "esx") && !w[4].empty()) return "";
      if (n == 4 && w[3] == "vm") return "debug vm needs a VM reference";
      if (n == 4 && w[3] == "esx") return "debug esx needs an ESX host reference";
      return "debug takes all, vm VM-REFERENCE or esx HOST-REFERENCE";
    case Family::interface:
      if (n == 7 && w[5] == "vnic" && (w[6] == "counters" || w[6] == "summary")) return "";
      return "interface needs an interface, its port-channel (or None) and vnic counters";
    case Family::vm:
      // The label may be several words, so the words before it are counted from the front and the
      // last two from the back. A label of one word makes nine words in all, "Network adapter 1"
      // makes eleven.
      if (n >= 9 && quoted(w[3]) && (w[5] == "True" || w[5] == "False") && w[n - 2] == "vnic" && w[n - 1] == "counters")
        return "";
      return "vm needs a quoted VM reference, an interface, True or False, a vNIC label and vnic counters";
    case Family::vxlanPool:
      // familyOf() also sends unknown vxlan forms here, so those are told apart first from a pool
      // command that only lacks its name. The name itself may run over several words.
      if (n < 5 || w[3] != "segment" || w[4] != "pool") return "vxlan takes segment pool TRANSPORT-ZONE or vm";
      return n >= 6 && !w[5].empty() ? "" : "segment pool needs a transport zone's name";
    case Family::vxlanVm:
      return n == 4 ? "" : "vxlan vm takes nothing more";
    case Family::dump:
      return n <= 2 ? "" : "dump takes one path";
    // Nothing is known about the form of such a command, so it passes and the daemon decides.
    case Family::other:
      return "";
  }
  return "";
}

// Looks only at as many words as it takes to tell the family, so that an incomplete or overlong
// command still gets the usage of its own family. `show guestwatch` alone is `other`.
Family familyOf(std::vector<std::string> const& w) {
  if (w[0] == "dump") return Family::dump;
  if (w.size() < 3 || w[0] != "show" || w[1] != "guestwatch") return Family::other;
  if (w[2] == "all") return Family::showAll;
  if (w[2] == "debug") return Family::debug;
  if (w[2] == "interface") return Family::interface;
  if (w[2] == "vm") return Family::vm;
  if (w[2] != "vxlan") return Family::other;
  if (w.size() >= 5 && w[3] == "segment" && w[4] == "pool") return Family::vxlanPool;
  // Not `== 4`: `vxlan vm x` has to stay in this family to be told that it takes nothing more.
  if (w.size() >= 4 && w[3] == "vm") return Family::vxlanVm;
  return Family::vxlanPool;  // "vxlan" with nothing it knows: both of its forms are shown
}

}  // namespace

std::vector<CommandForm> const& commandForms() {
  static std::vector<CommandForm> const kForms = [] {
    std::vector<CommandForm> forms;
    for (auto const& e : entries()) forms.push_back(e.form);
    return forms;
  }();
  return kForms;
}

std::string commandList() {
  std::string list = "commands:\n";
  for (auto const& f : commandForms()) list += std::string("  ") + f.syntax + "\n      " + f.what + "\n";
  return list;
}

CommandCheck checkCommand(std::vector<std::string> const& words) {
  std::vector<std::string> const w = split(words);
  CommandCheck check;
  check.family = familyOf(w);
  check.wrongForm = wrongForm(check.family, w);
  // Filled in for a right form too; the caller looks at wrongForm to know whether to print it.
  check.usage = check.family == Family::other ? "" : usageOf(check.family);
  return check;
}

std::string nothingFor(Family family, std::vector<std::string> const& words) {
  std::vector<std::string> const w = split(words);
  // The words from `from` up to the last `less`, as the agent got them.
  auto const rest = [&](std::size_t from, std::size_t less = 0) {
    std::string text;
    // Adding `less` to the index instead of taking it from the size avoids wrapping below zero.
    // With eleven words, rest(6, 2) takes words 6 to 8, which is the label without "vnic
    // counters".
    for (std::size_t i = from; i + less < w.size(); ++i) text += (i > from ? " " : "") + w[i];
    return cellText(text);
  };
  switch (family) {
    case Family::debug:
      if (w[3] == "vm")
        return "no VM with reference " + rest(4) +
               " (references look like vm-12; `show guestwatch debug all` lists them under \"vm\")";
      return "no ESX host with reference " + rest(4) +
             " (references look like host-12; `show guestwatch debug all` lists them under \"esxHost\")";
    case Family::interface:
      return "no vNIC counters for " + cellText(w[3]) +
             ": no VM on a distributed port behind it, or vCenter is not connected (`show guestwatch all` lists the "
             "interfaces and their VMs)";
    case Family::vm:
      return "no counters for vNIC \"" + rest(6, 2) + "\" of VM " + cellText(w[3]) + " behind " + cellText(w[4]) +
             ": the VM, its vNIC or its distributed port is not known there, or vCenter is not connected";
    case Family::vxlanPool:
      return "no transport zone named " + rest(5) + " in the vShield configuration";
    case Family::vxlanVm:
      return "no VXLAN segment with VMs";
    case Family::showAll:
    case Family::dump:
    case Family::other:
      break;
  }
  // Reached by the families without a sentence of their own; it repeats the whole command.
  return "the agent had nothing for " + rest(0);
}

}  // namespace Client
