#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The daemon's configuration file, read into plain values. Errors name the file and the field.
namespace Host {

struct InterfaceConfig {
  std::string name;
  bool linkUp = true;
};

struct PortChannelConfig {
  std::string name;
  bool linkUp = true;
  std::vector<std::string> members;
};

struct SwitchConfig {
  std::string hostname;
  std::string domainName;
  std::string bridgeMac;
  std::vector<InterfaceConfig> interfaces;
  std::vector<PortChannelConfig> portChannels;
  std::vector<std::string> cdpInterfaces;
  std::vector<std::string> cdpPortChannels;
  std::vector<unsigned> vlans;
};

struct VcenterConfig {
  std::string url;  // never with a "user:password@" part
  std::string username;
  std::string password;  // from "password" or the first line of "passwordFile"; never printed
  bool autoVlan = false;
  std::string allowedVlans;
  std::string caFile;  // a non-empty regular file; a path relative to the configuration file's folder is made absolute
  bool insecureSkipVerify = false;
};

struct VshieldConfig {
  std::string url;
  std::string username;
  std::string password;
  std::string caFile;  // as VcenterConfig's
  bool insecureSkipVerify = false;
};

struct SessionConfig {
  std::string slice;
  bool enabled = true;
  VcenterConfig vcenter;
  std::optional<VshieldConfig> vshield;
};

struct HostConfig {
  SwitchConfig switchConfig;
  std::vector<SessionConfig> sessions;
};

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Why `name` cannot name a slice, as the complaint about the configuration's field says it ("is missing");
// empty when it can. A slice's name ends its state file's path.
std::string sliceNameFault(std::string const& name);

// Reads and checks the file; throws ConfigError naming the file and the field, or the line and column of a
// JSON fault (never the text there: it may be a password). A key given twice in one object is refused.
HostConfig readHostConfig(std::string const& path);

}  // namespace Host
