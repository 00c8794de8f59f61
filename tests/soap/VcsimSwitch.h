#pragma once

#include <jansson.h>

#include <string>
#include <vector>

#include "tests/e2e/JsonFields.h"

// Tests only: the switch cabled to the vCenter simulator's hosts as its neighbour data say (vcsim's
// -neighbors), and a guestwatchd configuration with one https session on it.
namespace EndToEnd {

inline constexpr char kVcsimChassis[] = "02:00:00:00:00:01";
inline constexpr char kVcsimUser[] = "administrator@vsphere.local";
inline constexpr char kVcsimPassword[] = "Gw-e2e-pw&<1>";
// vcsim's default inventory has four hosts with up to four NICs each.
inline constexpr int kVcsimPorts = 16;

// vcsim's arguments for this switch: neighbour data with its chassis id, this user and password, and
// `certificate` (what TestCertificate::vcsimArgs gives).
inline std::vector<std::string> vcsimSwitchArgs(std::vector<std::string> const& certificate) {
  std::vector<std::string> args{"-neighbors", "-unique-macs", "-switch-chassis", kVcsimChassis,
                                "-username",  kVcsimUser,     "-password",       kVcsimPassword};
  args.insert(args.end(), certificate.begin(), certificate.end());
  return args;
}

// `text` as a JSON string.
inline std::string quoted(std::string const& text) {
  Json const value(json_string(text.c_str()));
  return dumped(value.get());
}

// The switch: bridge MAC = the simulator's chassis id, interfaces Ethernet1/1..N as its port ids; slice
// "1" on `url` with the CA file `caFile`.
inline std::string vcsimConfiguration(std::string const& url, std::string const& caFile,
                                      std::string const& password = kVcsimPassword) {
  std::string interfaces, names;
  for (int i = 1; i <= kVcsimPorts; ++i) {
    std::string const name = "\"Ethernet1/" + std::to_string(i) + "\"";
    interfaces += std::string(i > 1 ? ", " : "") + "{\"name\": " + name + "}";
    names += std::string(i > 1 ? ", " : "") + name;
  }
  return R"({"switch": {"hostname": "leaf1", "domainName": "lab", "bridgeMac": ")" + std::string(kVcsimChassis) +
         R"(", "interfaces": [)" + interfaces + R"(], "cdp": {"interfaces": [)" + names +
         R"(]}, "vlans": [1]},
  "sessions": [{"slice": "1", "vcenter": {"url": )" +
         quoted(url) + R"(, "username": )" + quoted(kVcsimUser) + R"(, "password": )" + quoted(password) +
         R"(, "caFile": )" + quoted(caFile) + R"(, "autoVlan": true, "allowedVlans": "1-4094"}}]})";
}

// Whether the session status publishes a port group whose name begins with `pgName`, with the access VLAN
// `accessVlanId` (any when empty).
inline bool portGroupPublished(Json const& status, std::string const& pgName, std::string const& accessVlanId) {
  char const* key;
  json_t* pg;
  json_object_foreach(const_cast<json_t*>(field(status, {"portGroup"})), key, pg) {
    char const* name = json_string_value(json_object_get(pg, "pgName"));
    char const* vlan = json_string_value(json_object_get(pg, "accessVlanId"));
    if (name && std::string(name).starts_with(pgName) && (accessVlanId.empty() || (vlan && vlan == accessVlanId)))
      return true;
  }
  return false;
}

}  // namespace EndToEnd
