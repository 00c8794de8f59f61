/*
 * Feeds literal XML through AnswerBody and VimXmlReader into the decoders and checks the records
 * or the exact error text. Two helpers carry most tests: one returns the message of a VimXmlError,
 * the other decodes a single page of wires and lets an error escape to fail the test. The cases
 * cover nesting, paging, bounds, overlong texts and answers of the wrong shape.
 */
#include "platform/vmwarevi/rest/VsAnswers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/vmwarevi/wire/AnswerBody.h"

namespace VmwareVI::Rest {
namespace {

// Runs `decode` on `text`; the error's text, empty when it read the answer.
std::string failure(std::string const& text, std::function<void(VimXmlReader&)> const& decode) {
  // Body and reader are made afresh for each call, as a reader goes through its answer once. Only
  // VimXmlError is turned into text; another exception would escape and fail the test.
  AnswerBody body(text);
  try {
    VimXmlReader reader(body);
    decode(reader);
  } catch (VimXmlError const& e) {
    return e.what();
  }
  return "";
}

WirePage page(std::string const& text, std::vector<Data::VxlanSegment>& wires, std::size_t most = kMostWires) {
  AnswerBody body(text);
  VimXmlReader reader(body);
  return readWirePage(reader, wires, most);
}

TEST(VsAnswersTest, OnlyARecordsOwnChildrenAreRead) {
  // A name, a description or a backing deeper down belongs to something else.
  std::vector<Data::VxlanSegment> wires;
  // Here backingValue comes before backingType, which shows that their order does not matter, and
  // a second virtualWire sits outside dataPage, where it must not be counted.
  WirePage const got = page(
      "<virtualWires><dataPage><pagingInfo><totalCount>7</totalCount></pagingInfo>"
      "<virtualWire><objectId>virtualwire-9</objectId>"
      "<extra><name>nested</name><backingType>portgroup</backingType><backingValue>pg-x</backingValue></extra>"
      "<vdsContextWithBacking><switch><name>vds</name></switch><backingValue>pg-1</backingValue>"
      "<backingType>portgroup</backingType></vdsContextWithBacking><vdnId>5009</vdnId></virtualWire>"
      "</dataPage><virtualWire><objectId>outside</objectId></virtualWire></virtualWires>",
      wires);
  EXPECT_EQ(got.totalCount, 7u);
  EXPECT_EQ(got.wires, 1u);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0].key, "virtualwire-9");
  // The only name elements in this wire lie inside extra and switch, so the display name stays
  // empty.
  EXPECT_EQ(wires[0].displayName, "");
  EXPECT_EQ(wires[0].vni, 5009u);
  // pg-x sits under extra, not vdsContextWithBacking, and so must not appear beside pg-1.
  EXPECT_EQ(wires[0].dvsPortGroups, std::vector<std::string>{"pg-1"});
  // Without a startIndex element the value stays unset; it does not become 0.
  EXPECT_FALSE(got.startIndex);
}

TEST(VsAnswersTest, AWirePageSaysWhereItStarts) {
  std::vector<Data::VxlanSegment> wires;
  WirePage const got = page(
      "<virtualWires><dataPage><pagingInfo><startIndex>1024</startIndex><totalCount>1025</totalCount></pagingInfo>"
      "<virtualWire><objectId>virtualwire-1025</objectId></virtualWire></dataPage></virtualWires>",
      wires);
  ASSERT_TRUE(got.startIndex);
  EXPECT_EQ(*got.startIndex, 1024u);
  EXPECT_EQ(got.wires, 1u);
}

// A list, or the wires read so far, at its bound: the next record is refused before it is read.
TEST(VsAnswersTest, ARecordBeyondItsListsBoundIsRefused) {
  std::string const twoScopes =
      "<vdnScopes><vdnScope><objectId>s1</objectId></vdnScope><vdnScope><objectId>s2</objectId></vdnScope>"
      "</vdnScopes>";
  // Exactly as many records as the bound allows is still accepted; only one more is an error.
  EXPECT_EQ(failure(twoScopes, [](VimXmlReader& r) { readScopes(r, 2); }), "");
  EXPECT_EQ(failure(twoScopes, [](VimXmlReader& r) { readScopes(r, 1); }), "more than 1 vdnScope records");
  // Three empty wires stand for those of earlier pages. With a bound of 3, the single wire in the
  // answer is already one too many.
  std::vector<Data::VxlanSegment> wires(3);
  std::string const oneWire =
      "<virtualWires><dataPage><pagingInfo><totalCount>9</totalCount></pagingInfo>"
      "<virtualWire><objectId>w</objectId></virtualWire></dataPage></virtualWires>";
  EXPECT_EQ(failure(oneWire, [&](VimXmlReader& r) { readWirePage(r, wires, 3); }), "more than 3 virtualWire records");
  // The size is unchanged because the bound is tested before a new element is appended.
  EXPECT_EQ(wires.size(), 3u);
}

// A description is only shown: one longer than a text may be keeps its start, and the record is read.
TEST(VsAnswersTest, ALongDescriptionKeepsItsStart) {
  std::string const longer(VimXmlReader::kMaxText + 1, 'd');
  // The kept text is kMaxText long in all: its last three bytes are the dots, so kMaxText - 3
  // bytes of the description remain.
  std::string const kept = longer.substr(0, VimXmlReader::kMaxText - 3) + "...";
  std::vector<Data::VxlanSegment> wires;
  page(
      "<virtualWires><dataPage><pagingInfo><totalCount>1</totalCount></pagingInfo><virtualWire><objectId>"
      "virtualwire-1</objectId><description>" +
          longer + "</description><name>web</name></virtualWire></dataPage></virtualWires>",
      wires);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0].description, kept);
  // The name follows the long description, so this also shows that the unread rest of that text is
  // skipped and the record read on.
  EXPECT_EQ(wires[0].displayName, "web");
  AnswerBody body("<vdnScopes><vdnScope><objectId>vdnscope-1</objectId><description>" + longer +
                  "</description></vdnScope></vdnScopes>");
  VimXmlReader reader(body);
  auto const scopes = readScopes(reader);
  ASSERT_EQ(scopes.size(), 1u);
  EXPECT_EQ(scopes[0].desc, kept);
}

TEST(VsAnswersTest, AnswersOfAnotherShapeAreRefused) {
  struct Case {
    std::string text;
    std::function<void(VimXmlReader&)> decode;
    std::string error;
  };
  std::vector<Data::VxlanSegment> wires;
  auto const clusters = [](VimXmlReader& r) { readClusters(r); };
  auto const ranges = [](VimXmlReader& r) { readSegmentRanges(r); };
  auto const wirePage = [&](VimXmlReader& r) { readWirePage(r, wires); };
  // The number cases each fail for their own reason: 50x0 has characters left over, -1 has a sign
  // an unsigned type does not take, and 4294967296 is one more than 32 bits hold. The last case
  // shows that a key, unlike a description, is refused when too long, not cut.
  Case const cases[] = {
      {"<clusterMappings><clusterMapping><switch><objectId>dvs-1</objectId></switch></clusterMapping>"
       "</clusterMappings>",
       clusters, "clusterMapping without its key"},
      {"<segmentRanges><segmentRange><id>1</id><begin>50x0</begin></segmentRange></segmentRanges>", ranges,
       "not a number: 50x0"},
      {"<segmentRanges><segmentRange><id>1</id><end>-1</end></segmentRange></segmentRanges>", ranges,
       "not a number: -1"},
      {"<segmentRanges><segmentRange><id>1</id><end>4294967296</end></segmentRange></segmentRanges>", ranges,
       "not a number: 4294967296"},
      {"<virtualWires><dataPage><virtualWire><objectId>w</objectId></virtualWire></dataPage></virtualWires>", wirePage,
       "virtualWires without dataPage/pagingInfo/totalCount"},
      {"<virtualWires><dataPage><pagingInfo><totalCount>1</totalCount></pagingInfo><virtualWire><vdnId>5"
       "</vdnId></virtualWire></dataPage></virtualWires>",
       wirePage, "virtualWire without its key"},
      {"<clusterMappings/><tail>", clusters, "line 1: Extra content at the end of the document"},
      {"<html><body>Error</body></html>", clusters, "expected clusterMappings, found html"},
      {"<segmentRanges><segmentRange><id>" + std::string(VimXmlReader::kMaxText + 1, 'i') +
           "</id></segmentRange></segmentRanges>",
       ranges, "a text longer than 65536 bytes"},
  };
  // The answer's text is added to the message, since the loop alone would not tell which case
  // failed.
  for (auto const& c : cases) EXPECT_EQ(failure(c.text, c.decode), c.error) << c.text;
}

}  // namespace
}  // namespace VmwareVI::Rest
