#include "daemon/HostConfig.h"
#include "tests/TestCertificate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Host {
namespace {

struct HostConfigTest : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("hostconfig-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    std::string tls;
    std::string caFile;
    bool insecure;
  } const cases[] = {
      {"", "", false},
      {R"(, "caFile": "pki/vc.pem")", (dir / "pki/vc.pem").string(), false},
      {R"(, "caFile": ")" + (dir / "ssl/vc.pem").string() + R"(", "insecureSkipVerify": false)",
       (dir / "ssl/vc.pem").string(), false},
      {R"(, "insecureSkipVerify": true)", "", true},
  };
  for (char const* folder : {"pki", "ssl"}) {
    std::filesystem::create_directory(dir / folder);
    write(std::string(folder) + "/vc.pem", kTestCertificate);
  }
  // The vShield manager's object takes the same settings as vCenter's.
  for (auto const& c : cases) {
    auto const config = readHostConfig(
        write("gw.json", std::string(R"({"switch": {"bridgeMac": "02:00:00:00:00:01"}, "sessions": [{"slice": "1",
            "vcenter": {"url": "https://vc.lab/sdk", "username": "u", "password": "p")") +
                             c.tls + R"(}, "vshield": {"url": "https://vs.lab", "username": "u", "password": "p")" +
                             c.tls + "}}]}"));
    ASSERT_EQ(config.sessions.size(), 1u) << c.tls;
    EXPECT_EQ(config.sessions[0].vcenter.caFile, c.caFile) << c.tls;
    EXPECT_EQ(config.sessions[0].vcenter.insecureSkipVerify, c.insecure) << c.tls;
    ASSERT_TRUE(config.sessions[0].vshield) << c.tls;
    EXPECT_EQ(config.sessions[0].vshield->caFile, c.caFile) << c.tls;
    EXPECT_EQ(config.sessions[0].vshield->insecureSkipVerify, c.insecure) << c.tls;
  }
}

// A configuration whose one session's vCenter has this URL.
std::string vcenterUrl(std::string const& url) {
  return R"({"switch": {"bridgeMac": "02:00:00:00:00:01"}, "sessions": [{"slice": "1", "vcenter": {"url": ")" + url +
         R"("}}]})";
}

TEST_F(HostConfigTest, BadFilesAreRefusedNamingTheField) {
  struct Case {
    std::string text;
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
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"}, "sessions": [{"slice": "a/b", "vcenter": {"url": "sim:x"}}]})",
       "sessions[0].slice must not contain"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"},
           "sessions": [{"slice": "1", "vcenter": {"url": "sim:x", "allowedVlans": "1-5000"}}]})",
       "sessions[0].vcenter.allowedVlans"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"},
           "sessions": [{"slice": "1", "vcenter": {"url": "sim:x", "passwordFile": "nope"}}]})",
       "sessions[0].vcenter.passwordFile"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"},
           "sessions": [{"slice": "1", "vcenter": {"url": "sim:x"}}, {"slice": "1", "vcenter": {"url": "sim:y"}}]})",
       "sessions[1].slice \"1\" is used twice"},
      // jansson's own text would quote the password ("near '\"VMware1!'").
      {"{\"switch\": {\"bridgeMac\": \"02:00:00:00:00:01\"},\n"
       "\"sessions\": [{\"slice\": \"1\", \"vcenter\": {\"url\": \"x\",\n"
       "\"password\": \"VMware1!\n\"}}]}",
       ": line 3, column 21: not valid JSON"},
      {"{\"switch\": {\"bridgeMac\": \"02:00:00:00:00:01\",\n\"bridgeMac\": \"02:00:00:00:00:02\"}}",
       ": line 2, column 11: a key stands twice in one object"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"},
           "sessions": [{"slice": "1", "vcenter": {"url": "sim:x", "password": "a", "password": "VMware1!"}}]})",
       "a key stands twice in one object"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"},
           "sessions": [{"slice": "1", "vcenter": {"url": "https://admin:VMware1!@vc.lab/sdk"}}]})",
       "sessions[0].vcenter.url must not hold a user name or password"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01"},
           "sessions": [{"slice": "1", "vcenter": {"url": "sim:x"}, "vshield": {"url": "https://VMware1!@vs.lab"}}]})",
       "sessions[0].vshield.url must not hold a user name or password"},
      // libcurl reads credentials in these too, and would log in with them.
      {vcenterUrl("https:/admin:VMware1!@vc.lab/sdk"),
       "sessions[0].vcenter.url must be https://HOST[:PORT][/PATH] or sim:FILE"},
      {vcenterUrl("https:///admin:VMware1!@vc.lab/sdk"),
       "sessions[0].vcenter.url must be https://HOST[:PORT][/PATH] or sim:FILE"},
      {vcenterUrl("https://a;x@vc.lab"), "sessions[0].vcenter.url must not hold a user name or password"},
      {vcenterUrl("http://vc.lab/sdk"),
       "sessions[0].vcenter.url must be https: the agent talks to servers over TLS only"},
      {vcenterUrl("vc.lab"), "sessions[0].vcenter.url must be https://HOST[:PORT][/PATH] or sim:FILE"},
      {vcenterUrl("https://"), "sessions[0].vcenter.url must be https://HOST[:PORT][/PATH] or sim:FILE"},
      {R"({"switch": {"bridgeMac": "02:00:00:00:00:01", "interfaces": [{"name": "Ethernet5"}],
                      "portChannels": [{"name": "Port-Channel10", "members": ["Ethernet5", "Ethernet9"]}]}})",
       "switch.portChannels[0].members[1] \"Ethernet9\" is not among the interfaces"},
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
      EXPECT_EQ(what.find("VMware1!"), std::string::npos) << what;
    }
  }
}

TEST_F(HostConfigTest, AMissingOrUnreadableConfigurationFileIsSaidSo) {
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string path;
    char const* why;
  } const cases[] = {
      {(dir / "gone.json").string(), "the file is missing"},
      {(dir / "folder").string(), "the file is not a regular file"},
      {write("empty.json", ""), "the file is empty"},
  };
  for (auto const& c : cases) {
    try {
      readHostConfig(c.path);
      ADD_FAILURE() << "accepted: " << c.path;
    } catch (ConfigError const& e) {
      EXPECT_EQ(std::string(e.what()), c.path + ": " + c.why);
    }
  }
}

// A session whose vCenter (or vShield manager) names `field` and its value.
std::string withFile(char const* field, std::string const& value, bool vshield = false) {
  std::string const named = R"(", ")" + std::string(field) + R"(": ")" + value;
  return std::string(R"({"switch": {"bridgeMac": "02:00:00:00:00:01"}, "sessions": [{"slice": "1",
      "vcenter": {"url": "https://vc.lab/sdk)") +
         (vshield ? R"("}, "vshield": {"url": "https://vs.lab)" + named : named) + R"("}}]})";
}

TEST_F(HostConfigTest, PasswordAndCaFilesMustBeNonEmptyRegularFilesOfBoundedSize) {
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  write("empty", "");
  write("blank", "\r\nsecond line");
  write("huge", std::string(5000, 'x'));
  // A certificate without its end.
  write("cut", std::string(kTestCertificate).substr(0, 200));
  struct Case {
    char const* field;
    std::string file;
    std::string why;
  } const cases[] = {
      {"passwordFile", "folder", "is not a regular file"},
      {"passwordFile", "", "is not a regular file"},  // the configuration's own folder
      {"passwordFile", "fifo", "is not a regular file"},
      {"passwordFile", "/dev/zero", "is not a regular file"},
      {"passwordFile", "empty", "is empty"},
      {"passwordFile", "blank", "holds no password on its first line"},
      {"passwordFile", "huge", "is longer than 4096 bytes"},
      {"passwordFile", "nope", "is missing"},
      {"caFile", "nope", "is missing"},
      {"caFile", "folder", "is not a regular file"},
      {"caFile", "fifo", "is not a regular file"},
      {"caFile", "empty", "is empty"},
      {"caFile", "blank", "holds no PEM certificate (\"-----BEGIN CERTIFICATE-----\")"},
      {"caFile", "cut", "holds no PEM certificate (\"-----BEGIN CERTIFICATE-----\")"},
  };
  for (bool const vshield : {false, true}) {
    for (auto const& c : cases) {
      std::string const path = write("gw.json", withFile(c.field, c.file, vshield));
      std::string const named = c.file.starts_with("/") ? c.file : (dir / c.file).lexically_normal().string();
      try {
        readHostConfig(path);
        ADD_FAILURE() << "accepted: " << c.field << " " << c.file << " " << vshield;
      } catch (ConfigError const& e) {
        EXPECT_EQ(std::string(e.what()), path + ": sessions[0]." + (vshield ? "vshield." : "vcenter.") + c.field +
                                             " \"" + named + "\" " + c.why);
      }
    }
  }
}

TEST_F(HostConfigTest, ThePasswordIsTheFirstLineWithoutItsLineEnd) {
  struct Case {
    std::string text;
    std::string password;
  } const cases[] = {
      {"VMware1!", "VMware1!"},     {"VMware1!\n", "VMware1!"},
      {"VMware1!\r\n", "VMware1!"}, {"VMware1!\nsecond line\n", "VMware1!"},
      {" a b\r", " a b"},           {std::string(4095, 'x') + "\n", std::string(4095, 'x')},
  };
  for (auto const& c : cases) {
    write("secret", c.text);
    auto const config = readHostConfig(write("gw.json", withFile("passwordFile", "secret")));
    EXPECT_EQ(config.sessions.at(0).vcenter.password, c.password) << c.text;
  }
}

}  // namespace
}  // namespace Host
