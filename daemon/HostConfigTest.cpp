#include "daemon/HostConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Host {
namespace {

struct HostConfigTest : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("hostconfig-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(std::string const& name, std::string const& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
};

constexpr char const* kGood = R"({
  "switch": {
    "hostname": "leaf1", "domainName": "lab", "bridgeMac": "02:00:00:00:00:01",
    "interfaces": [{"name": "Ethernet1"}, {"name": "Ethernet2", "linkUp": false}],
    "portChannels": [{"name": "Port-Channel10", "members": ["Ethernet2"]}],
    "cdp": {"interfaces": ["Ethernet1"], "portChannels": ["Port-Channel10"]},
    "vlans": [1, 100]
  },
  "sessions": [{
    "slice": "1",
    "vcenter": {"url": "sim:inv.json", "username": "admin", "passwordFile": "secret", "autoVlan": true,
                "allowedVlans": "1-100"},
    "vshield": {"url": "sim:inv.json", "username": "admin", "password": "x"}
  }]
})";

TEST_F(HostConfigTest, ReadsAGoodFileWithThePasswordFromItsOwnFile) {
  write("secret", "p<&\"ss\n");
  auto config = readHostConfig(write("gw.json", kGood));
  EXPECT_EQ(config.switchConfig.hostname, "leaf1");
  ASSERT_EQ(config.switchConfig.interfaces.size(), 2u);
  EXPECT_FALSE(config.switchConfig.interfaces[1].linkUp);
  EXPECT_EQ(config.switchConfig.portChannels[0].members, std::vector<std::string>{"Ethernet2"});
  EXPECT_EQ(config.switchConfig.vlans, (std::vector<unsigned>{1, 100}));
  ASSERT_EQ(config.sessions.size(), 1u);
  EXPECT_EQ(config.sessions[0].vcenter.password, "p<&\"ss");
  EXPECT_TRUE(config.sessions[0].enabled);
  ASSERT_TRUE(config.sessions[0].vshield);
  EXPECT_EQ(config.sessions[0].vshield->password, "x");
}

TEST_F(HostConfigTest, TlsSettingsDefaultToVerifyingAndTheCaFileIsFoundBesideTheConfiguration) {
  struct Case {
    char const* tls;
    std::string caFile;
    bool insecure;
  } const cases[] = {
      {"", "", false},
      {R"(, "caFile": "pki/vc.pem")", (dir / "pki/vc.pem").string(), false},
      {R"(, "caFile": "/etc/ssl/vc.pem", "insecureSkipVerify": false)", "/etc/ssl/vc.pem", false},
      {R"(, "insecureSkipVerify": true)", "", true},
  };
  for (auto const& c : cases) {
    auto const config = readHostConfig(write(
        "gw.json", std::string(R"({"switch": {"bridgeMac": "02:00:00:00:00:01"}, "sessions": [{"slice": "1",
            "vcenter": {"url": "https://vc.lab/sdk", "username": "u", "password": "p")") +
                       c.tls + "}}]}"));
    ASSERT_EQ(config.sessions.size(), 1u) << c.tls;
    EXPECT_EQ(config.sessions[0].vcenter.caFile, c.caFile) << c.tls;
    EXPECT_EQ(config.sessions[0].vcenter.insecureSkipVerify, c.insecure) << c.tls;
  }
}

TEST_F(HostConfigTest, BadFilesAreRefusedNamingTheField) {
  struct Case {
    char const* text;
    char const* names;
  } const cases[] = {
      {"{", "line 1"},
      {R"({"sessions": []})", "switch is missing"},
      {R"({"switch": {"bridgeMac": "zz"}})", "switch.bridgeMac \"zz\" is not a MAC address"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01", "vlans": [5000]}})", "switch.vlans[0] must be a VLAN id"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01", "interfaces": [{"name": "E1"}, {"name": "E1"}]}})",
       "switch.interfaces[1].name \"E1\" is used twice"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01", "intefaces": []}})", "switch.intefaces is not a known field"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"}, "sessions": [{"slice": "1"}]})",
       "sessions[0].vcenter is missing"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"}, "sessions": [{"slice": "a/b", "vcenter": {"url": "x"}}]})",
       "sessions[0].slice must not contain"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"},
           "sessions": [{"slice": "1", "vcenter": {"url": "x", "allowedVlans": "1-5000"}}]})",
       "sessions[0].vcenter.allowedVlans"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"},
           "sessions": [{"slice": "1", "vcenter": {"url": "x", "passwordFile": "nope"}}]})",
       "sessions[0].vcenter.passwordFile"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"},
           "sessions": [{"slice": "1", "vcenter": {"url": "x"}}, {"slice": "1", "vcenter": {"url": "y"}}]})",
       "sessions[1].slice \"1\" is used twice"},
  };
  for (auto const& c : cases) {
    std::string const path = write("bad.json", c.text);
    try {
      readHostConfig(path);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (ConfigError const& e) {
      std::string const what = e.what();
      EXPECT_NE(what.find(path), std::string::npos) << what;
      EXPECT_NE(what.find(c.names), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace Host
