/*
 * Checks the network value types through their public interface: which texts they read, which
 * canonical text they give back, and how they compare, hash and print. Most tests run a table of
 * texts through one loop, with SCOPED_TRACE naming the text that failed. Accepted texts are
 * checked by their canonical output, refused ones by an empty optional.
 */
#include "platform/switch/Lan.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>

namespace {

using Lan::EthAddr;
using Lan::IntfId;
using Lan::IpAddr;
using Lan::IpAddrWithMask;

// Goes through `operator<<`, so the stream output is checked separately from `stringValue()`.
template <class T>
std::string printed(T const& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

TEST(EthAddrTest, DefaultIsAllZero) {
  EthAddr a;
  EXPECT_TRUE(a.isZero());
  EXPECT_EQ(a.stringValue(), "00:00:00:00:00:00");
}

TEST(EthAddrTest, ReadsEveryAcceptedFormIntoTheCanonicalText) {
  struct Case {
    char const* text;
    char const* canonical;
  };
  // Covers both letter cases, all three separators and surrounding blanks. The last entry has a
  // different value in each byte, so swapped bytes or digits would show.
  Case const cases[] = {
      {"00:50:56:aa:bb:cc", "00:50:56:aa:bb:cc"}, {"00:50:56:AA:BB:CC", "00:50:56:aa:bb:cc"},
      {"00-50-56-aa-bb-cc", "00:50:56:aa:bb:cc"}, {"0050.56aa.bbcc", "00:50:56:aa:bb:cc"},
      {"0050.56AA.BBCC", "00:50:56:aa:bb:cc"},    {" 00:50:56:aa:bb:cc\n", "00:50:56:aa:bb:cc"},
      {"ff:ff:ff:ff:ff:ff", "ff:ff:ff:ff:ff:ff"}, {"01:23:45:67:89:ab", "01:23:45:67:89:ab"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    auto const parsed = EthAddr::parse(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->stringValue(), c.canonical);
    // The setter must agree with `parse` on every accepted text.
    EthAddr a;
    EXPECT_TRUE(a.stringValueIs(c.text));
    EXPECT_EQ(a, *parsed);
    EXPECT_EQ(printed(a), c.canonical);
  }
}

TEST(EthAddrTest, MalformedTextGivesTheZeroAddressAndFails) {
  char const* const texts[] = {
      "",
      "   ",
      "not a mac",
      "00:50:56:aa:bb",
      "00:50:56:aa:bb:cc:dd",
      "00:50:56:aa:bb:cg",
      "00:50-56:aa:bb:cc",  // mixed separators
      "00:5:056:aa:bb:cc",  // right length, separator misplaced
      "0050:56aa:bbcc",     // dotted groups with colons
      "00.50.56.aa.bb.cc",
      "0050.56aa.bbc",
      "0x0050.56aa.bbcc",
      "00:50:56:aa:bb:cc x",
  };
  // Starting from a non-zero address proves that a failed set clears the old value; a default
  // address would pass even if nothing were written.
  EthAddr const known = *EthAddr::parse("00:50:56:aa:bb:cc");
  for (char const* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(EthAddr::parse(text));
    EthAddr a = known;
    EXPECT_FALSE(a.stringValueIs(text));
    EXPECT_TRUE(a.isZero());
  }
}

TEST(EthAddrTest, OrdersByBytesAndHashesEqualAddressesAlike) {
  // The lower address has the larger last byte, so the order holds only if the comparison starts
  // at the first byte: the fourth byte, 00 against 01, decides before ff is reached.
  EthAddr const low = *EthAddr::parse("00:50:56:00:00:ff");
  EthAddr const high = *EthAddr::parse("00:50:56:01:00:00");
  EXPECT_LT(low, high);
  EXPECT_LT(EthAddr(), low);

  std::unordered_set<EthAddr> seen{low, high};
  // The same address as `low` in dotted upper-case form. Finding it needs both an equal hash and
  // an equal value.
  EXPECT_TRUE(seen.contains(*EthAddr::parse("0050.5600.00FF")));
  EXPECT_FALSE(seen.contains(EthAddr()));
}

TEST(EthAddrTest, BytesGoInNetworkOrder) {
  EthAddr const a(EthAddr::Bytes{0x00, 0x1c, 0x73, 0x0a, 0xb0, 0xff});
  EXPECT_EQ(a.stringValue(), "00:1c:73:0a:b0:ff");
  // Ties the byte array to the text from the reading side too: the first two digits must land in
  // the first byte.
  EXPECT_EQ(a.bytes(), EthAddr::parse("001c.730a.b0ff")->bytes());
}

TEST(IntfIdTest, ZeroValueHasAnEmptyName) {
  IntfId id;
  EXPECT_TRUE(id.isZero());
  EXPECT_EQ(id.stringValue(), "");
}

TEST(IntfIdTest, KeepsTheInterfaceNameAsKeyAndText) {
  // Relies on the implicit conversion from a name; making that constructor explicit would break
  // this line.
  IntfId const eth1 = Orb::Name("Ethernet1");
  IntfId const eth2 = Orb::Name("Ethernet2");
  EXPECT_FALSE(eth1.isZero());
  EXPECT_EQ(eth1.stringValue(), "Ethernet1");
  EXPECT_EQ(printed(eth1), "Ethernet1");
  EXPECT_EQ(eth1, IntfId(Orb::String8("Ethernet1")));
  EXPECT_LT(eth1, eth2);

  std::unordered_set<IntfId> seen{eth1};
  EXPECT_TRUE(seen.contains(IntfId("Ethernet1")));
  // Names are compared as they are written, so another letter case is another interface.
  EXPECT_FALSE(seen.contains(IntfId("ethernet1")));
}

TEST(IpAddrTest, DefaultIsIpv4Zero) {
  EXPECT_EQ(IpAddr().stringValue(), "0.0.0.0");
  EXPECT_FALSE(IpAddr().isV6());
}

TEST(IpAddrTest, ReadsIpv4AndIpv6) {
  struct Case {
    char const* text;
    char const* canonical;
    bool v6;
  };
  // IPv6 texts come back in lower case with the run of zeros shortened, so the output may differ
  // from the input.
  Case const cases[] = {
      {"10.1.2.3", "10.1.2.3", false},         {"255.255.255.255", "255.255.255.255", false},
      {"2001:DB8::1", "2001:db8::1", true},    {"::", "::", true},
      {"fe80:0:0:0:0:0:0:1", "fe80::1", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    auto const a = IpAddr::parse(c.text);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->stringValue(), c.canonical);
    EXPECT_EQ(a->isV6(), c.v6);
    EXPECT_EQ(printed(*a), c.canonical);
  }
  // The same bytes in another family are another address.
  EXPECT_NE(*IpAddr::parse("0.0.0.0"), *IpAddr::parse("::"));
}

TEST(IpAddrTest, RefusesMalformedText) {
  // The explicit length of 13 keeps the NUL and the four characters after it. Without it the
  // string would end at the NUL and hold a valid address. Unlike a MAC address, an IP address with
  // a leading blank is refused.
  std::string const texts[] = {
      "", "10.1.2", "10.1.2.256", " 10.1.2.3", "10.1.2.3/24", "host", "1::2::3", std::string("10.1.2.3\0junk", 13)};
  for (std::string const& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(IpAddr::parse(text));
  }
}

TEST(IpAddrWithMaskTest, UnsetValueReadsAsZeroSlashZero) {
  IpAddrWithMask const unset;
  EXPECT_EQ(unset.stringValue(), "0.0.0.0/0");
  EXPECT_EQ(unset.addr(), IpAddr());
  EXPECT_EQ(unset, *IpAddrWithMask::parse("0.0.0.0/0"));
}

TEST(IpAddrWithMaskTest, ReadsAddressAndMaskLength) {
  struct Case {
    char const* text;
    char const* addr;
    unsigned maskLen;
  };
  Case const cases[] = {
      {"10.1.2.3/24", "10.1.2.3", 24},       {"10.1.2.3/0", "10.1.2.3", 0},           {"10.1.2.3/32", "10.1.2.3", 32},
      {"2001:db8::1/64", "2001:db8::1", 64}, {"2001:db8::1/128", "2001:db8::1", 128},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    auto const a = IpAddrWithMask::parse(c.text);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->stringValue(), c.text);
    EXPECT_EQ(a->addr().stringValue(), c.addr);
    EXPECT_EQ(a->maskLen(), c.maskLen);
    EXPECT_EQ(printed(*a), c.text);
  }
  // Equality covers the mask length as well as the address.
  EXPECT_NE(*IpAddrWithMask::parse("10.1.2.3/24"), *IpAddrWithMask::parse("10.1.2.3/25"));
}

TEST(IpAddrWithMaskTest, RefusesBadAddressOrMask) {
  char const* const texts[] = {"",
                               "10.1.2.3",
                               "10.1.2.3/",
                               "/24",
                               "10.1.2/24",
                               "10.1.2.3/33",
                               "2001:db8::1/129",
                               "10.1.2.3/+24",
                               "10.1.2.3/-1",
                               "10.1.2.3/24x",
                               "10.1.2.3/ 24",
                               "10.1.2.3/24/8",
                               "10.1.2.3/99999999999999999999"};
  for (char const* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(IpAddrWithMask::parse(text));
  }
}

}  // namespace
