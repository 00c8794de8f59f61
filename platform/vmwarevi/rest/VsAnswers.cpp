/*
 * Decodes a vShield Manager's XML answers into Data records in one forward pass over a
 * VimXmlReader. Each public function names its root and record elements and hands a per-field
 * callback to shared walkers, so shape, bound and key checks are the same for every kind of
 * record. A list comes back whole or not at all, since an error discards the vector being built. A
 * page of wires is instead appended to the caller's vector, so that one bound can cover several
 * pages.
 */
#include "platform/vmwarevi/rest/VsAnswers.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace VmwareVI::Rest {

namespace {

using Element = VimXmlReader::Element;

// Runs `on(name, child)` for each child element of `parent`; what `on` leaves unread is skipped.
template <class F>
void forEachChild(VimXmlReader& reader, Element const& parent, F on) {
  Element child;
  while (reader.nextChild(parent, child)) on(reader.localName(), child);
}

// The whole text must be the number. from_chars takes no leading blank or plus sign, reports empty
// text and overflow through `ec`, and otherwise stops at the first character it cannot use, so
// "50x0" parses as 50 but ends short of the text and is refused. With an unsigned N, "-1" is
// refused too.
template <class N>
N number(VimXmlReader& reader, Element const& element) {
  std::string const text = reader.text(element);
  N value{};
  auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) throw VimXmlError("not a number: " + text);
  return value;
}

// Checks the root's name before anything below it is read, so an HTML error page is reported by
// its root, as "expected clusterMappings, found html".
Element rootNamed(VimXmlReader& reader, std::string_view name) {
  Element const root = reader.root();
  if (reader.localName() != name)
    throw VimXmlError("expected " + std::string(name) + ", found " + std::string(reader.localName()));
  return root;
}

// A description is only shown: the start of one longer than any a manager keeps will do.
std::string description(VimXmlReader& reader, Element const& element) {
  return reader.textStart(element, VimXmlReader::kMaxText);
}

// Called once a record's children have all been read, because the key may come after other fields.
// A key element that is present but empty counts as missing.
void keyed(std::string const& key, char const* record) {
  if (key.empty()) throw VimXmlError(std::string(record) + " without its key");
}

// Refuses a record beyond the list's bound before it is read: an endless answer costs no more than that.
template <class R>
R& nextRecord(std::vector<R>& into, std::size_t most, char const* record) {
  // The check comes before emplace_back, so a refused record leaves the vector at its old size.
  // The reference returned is good only until the next record is added, so callers finish filling
  // one record before asking for another.
  if (into.size() >= most) throw VimXmlError("more than " + std::to_string(most) + " " + record + " records");
  return into.emplace_back();
}

// The records `record` under the document element `root`, each read by `fill(name, child, r)`.
template <class R, class Fill>
std::vector<R> readList(VimXmlReader& reader, std::string_view root, char const* record, std::size_t most, Fill fill) {
  std::vector<R> out;
  // Children of the root with another name are passed over and do not count towards `most`.
  forEachChild(reader, rootNamed(reader, root), [&](std::string_view name, Element const& e) {
    if (name != record) return;
    R& r = nextRecord(out, most, record);
    forEachChild(reader, e, [&](std::string_view field, Element const& c) { fill(field, c, r); });
    keyed(r.key, record);
  });
  // Reads on past the root's end, so that content after it makes the answer fail instead of going
  // unnoticed.
  reader.finish();
  return out;
}

// The range records share their fields: id, name, begin, end.
template <class R, class Bound>
std::vector<R> readRanges(VimXmlReader& reader, std::string_view root, char const* record, std::size_t most,
                          Bound bound) {
  // `bound` decides how begin and end are read: as plain text for multicast ranges, as 32-bit
  // numbers for segment ranges. The order of the two bounds is not checked.
  return readList<R>(reader, root, record, most, [&](std::string_view field, Element const& c, R& r) {
    if (field == "id")
      r.key = reader.text(c);
    else if (field == "name")
      r.displayName = reader.text(c);
    else if (field == "begin")
      r.low = bound(c);
    else if (field == "end")
      r.high = bound(c);
  });
}

void readWire(VimXmlReader& reader, Element const& wire, Data::VxlanSegment& w) {
  forEachChild(reader, wire, [&](std::string_view field, Element const& c) {
    if (field == "objectId")
      w.key = reader.text(c);
    else if (field == "name")
      w.displayName = reader.text(c);
    else if (field == "description")
      w.description = description(reader, c);
    else if (field == "revision")
      w.revision = number<Orb::U32>(reader, c);
    else if (field == "vdnScopeId")
      w.networkScope = reader.text(c);
    else if (field == "vdnId")
      w.vni = number<Orb::U32>(reader, c);
    else if (field == "multicastAddr")
      w.multicastAddr = reader.text(c);
    else if (field == "controlPlaneMode")
      w.controlPlaneMode = reader.text(c);
    else if (field == "vdsContextWithBacking") {
      // Both values are collected before either is used, since backingValue may come before
      // backingType. They are declared inside this branch so that one context's values cannot leak
      // into the next.
      std::string type, value;
      forEachChild(reader, c, [&](std::string_view f, Element const& b) {
        if (f == "backingType")
          type = reader.text(b);
        else if (f == "backingValue")
          value = reader.text(b);
      });
      // A wire has one such context per backing, so this may add several port groups; a backing of
      // another type adds none.
      if (type == "portgroup") w.dvsPortGroups.push_back(std::move(value));
    }
  });
  keyed(w.key, "virtualWire");
}

}  // namespace

std::vector<Data::Cluster> readClusters(VimXmlReader& reader, std::size_t most) {
  return readList<Data::Cluster>(reader, "clusterMappings", "clusterMapping", most,
                                 [&](std::string_view field, Element const& c, Data::Cluster& r) {
                                   // Both cluster and switch hold an objectId. The enclosing
                                   // element decides whether it becomes the record's key or its
                                   // dvsRef, so the two cannot share one flat list of field names.
                                   if (field == "cluster") {
                                     forEachChild(reader, c, [&](std::string_view f, Element const& e) {
                                       if (f == "objectId")
                                         r.key = reader.text(e);
                                       else if (f == "name")
                                         r.displayName = reader.text(e);
                                     });
                                   } else if (field == "switch") {
                                     forEachChild(reader, c, [&](std::string_view f, Element const& e) {
                                       if (f == "objectId") r.dvsRef = reader.text(e);
                                     });
                                   }
                                 });
}

std::vector<Data::MulticastAddrRange> readMulticastRanges(VimXmlReader& reader, std::size_t most) {
  return readRanges<Data::MulticastAddrRange>(reader, "multicastRanges", "multicastRange", most,
                                              [&](Element const& c) { return reader.text(c); });
}

std::vector<Data::VniRange> readSegmentRanges(VimXmlReader& reader, std::size_t most) {
  return readRanges<Data::VniRange>(reader, "segmentRanges", "segmentRange", most,
                                    [&](Element const& c) { return number<Orb::U32>(reader, c); });
}

std::vector<Data::NetworkScope> readScopes(VimXmlReader& reader, std::size_t most) {
  return readList<Data::NetworkScope>(reader, "vdnScopes", "vdnScope", most,
                                      [&](std::string_view field, Element const& c, Data::NetworkScope& r) {
                                        if (field == "objectId")
                                          r.key = reader.text(c);
                                        else if (field == "name")
                                          r.displayName = reader.text(c);
                                        else if (field == "description")
                                          r.desc = description(reader, c);
                                      });
}

WirePage readWirePage(VimXmlReader& reader, std::vector<Data::VxlanSegment>& into, std::size_t most) {
  WirePage page;
  // Kept optional while reading so that an answer without a total differs from one that reports 0,
  // which is a valid empty page.
  std::optional<std::size_t> total;
  forEachChild(reader, rootNamed(reader, "virtualWires"), [&](std::string_view name, Element const& data) {
    if (name != "dataPage") return;
    forEachChild(reader, data, [&](std::string_view field, Element const& c) {
      if (field == "pagingInfo") {
        forEachChild(reader, c, [&](std::string_view f, Element const& p) {
          if (f == "totalCount")
            total = number<std::size_t>(reader, p);
          else if (f == "startIndex")
            page.startIndex = number<std::size_t>(reader, p);
        });
      } else if (field == "virtualWire") {
        // `most` is measured against all that `into` holds, earlier pages included: with 3 wires
        // already there and a bound of 3, the first wire of this page is refused. When an error is
        // thrown midway, the wires appended before it stay in `into`, the one being read among
        // them.
        readWire(reader, c, nextRecord(into, most, "virtualWire"));
        ++page.wires;
      }
    });
  });
  reader.finish();
  // Can only be decided after the whole document is read, since pagingInfo may follow the wires.
  if (!total) throw VimXmlError("virtualWires without dataPage/pagingInfo/totalCount");
  page.totalCount = *total;
  return page;
}

}  // namespace VmwareVI::Rest
