#include "daemon/HostConfig.h"

#include <fcntl.h>
#include <jansson.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "platform/orb/Fd.h"
#include "platform/orb/JsonOwner.h"
#include "platform/switch/BrixUtils.h"
#include "platform/switch/Lan.h"
#include "platform/vmwarevi/Url.h"

namespace Host {

namespace {

// A password file holds a line; anything longer is not one.
constexpr std::size_t kPasswordFileLimit = 4096;
// A bundle of certificate authorities is a few hundred kilobytes (the system's whole store about 200).
constexpr std::size_t kCaFileLimit = 16 * 1024 * 1024;

std::string quoted(std::string const& text) { return "\"" + text + "\""; }

// The non-empty regular file at `path`, open for reading, or why not (a FIFO would block start-up or a
// reload, a device might never end). Opening does not wait, so a FIFO is refused rather than waited on.
Orb::Fd openRegularFile(std::string const& path, std::string& whyNot) {
  Orb::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status;
  if (fd.get() < 0)
    whyNot = errno == ENOENT ? "is missing" : std::string("cannot be read: ") + std::strerror(errno);
  else if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
    whyNot = "is not a regular file";
  else if (status.st_size == 0)
    whyNot = "is empty";
  else
    return fd;
  return Orb::Fd(-1);
}

// One JSON object of the file and where it stands, so every complaint can name its field.
class Node {
 public:
  Node(std::string file, std::string where, json_t const* value)
      : file_(std::move(file)), where_(std::move(where)), value_(value) {
    if (!json_is_object(value_)) fail("", "must be an object");
  }

  // Fields this node may carry: any other name is refused, so a typo is not silently ignored.
  void onlyFields(std::initializer_list<char const*> names) const {
    std::set<std::string> const known(names.begin(), names.end());
    char const* key;
    json_t* v;
    json_object_foreach(const_cast<json_t*>(value_), key, v) {
      if (!known.contains(key)) fail(key, "is not a known field");
    }
  }

  std::optional<std::string> text(char const* key) const {
    json_t const* v = json_object_get(value_, key);
    if (!v) return std::nullopt;
    if (!json_is_string(v)) fail(key, "must be a text");
    return std::string(json_string_value(v));
  }
  std::string requiredText(char const* key) const {
    auto v = text(key);
    if (!v || v->empty()) fail(key, "is missing");
    return *v;
  }
  bool flag(char const* key, bool otherwise) const {
    json_t const* v = json_object_get(value_, key);
    if (!v) return otherwise;
    if (!json_is_boolean(v)) fail(key, "must be true or false");
    return json_is_true(v);
  }
  // The elements of an array field (absent: none), each handed to `each` with its own place.
  template <class F>
  void forEach(char const* key, F&& each) const {
    json_t const* v = json_object_get(value_, key);
    if (!v) return;
    if (!json_is_array(v)) fail(key, "must be a list");
    for (std::size_t i = 0; i < json_array_size(v); ++i)
      each(place(key) + "[" + std::to_string(i) + "]", json_array_get(v, i));
  }
  std::vector<std::string> texts(char const* key) const {
    std::vector<std::string> out;
    forEach(key, [&](std::string const& at, json_t const* e) {
      if (!json_is_string(e) || !*json_string_value(e)) failAt(at, "must be a non-empty text");
      out.emplace_back(json_string_value(e));
    });
    return out;
  }
  std::optional<Node> child(char const* key) const {
    json_t const* v = json_object_get(value_, key);
    if (!v || json_is_null(v)) return std::nullopt;
    return Node(file_, place(key), v);
  }
  Node element(std::string const& at, json_t const* v) const { return Node(file_, at, v); }

  [[noreturn]] void fail(char const* key, std::string const& why) const { failAt(place(key), why); }
  [[noreturn]] void failAt(std::string const& at, std::string const& why) const {
    throw ConfigError(file_ + ": " + (at.empty() ? "the file" : at) + " " + why);
  }
  std::string place(char const* key) const {
    if (!*key) return where_;
    return where_.empty() ? key : where_ + "." + key;
  }
  std::string const& file() const { return file_; }

 private:
  std::string file_;
  std::string where_;
  json_t const* value_;
};

void uniqueName(Node const& n, std::set<std::string>& seen, std::string const& name, char const* key) {
  if (!seen.insert(name).second) n.fail(key, "\"" + name + "\" is used twice");
}

SwitchConfig readSwitch(Node const& n) {
  n.onlyFields({"hostname", "domainName", "bridgeMac", "interfaces", "portChannels", "cdp", "vlans"});
  SwitchConfig s;
  s.hostname = n.text("hostname").value_or("");
  s.domainName = n.text("domainName").value_or("");
  s.bridgeMac = n.requiredText("bridgeMac");
  if (!Lan::EthAddr::parse(s.bridgeMac)) n.fail("bridgeMac", "\"" + s.bridgeMac + "\" is not a MAC address");
  std::set<std::string> names;
  n.forEach("interfaces", [&](std::string const& at, json_t const* e) {
    Node i = n.element(at, e);
    i.onlyFields({"name", "linkUp"});
    InterfaceConfig c{i.requiredText("name"), i.flag("linkUp", true)};
    uniqueName(i, names, c.name, "name");
    s.interfaces.push_back(c);
  });
  n.forEach("portChannels", [&](std::string const& at, json_t const* e) {
    Node p = n.element(at, e);
    p.onlyFields({"name", "linkUp", "members"});
    PortChannelConfig c{p.requiredText("name"), p.flag("linkUp", true), p.texts("members")};
    uniqueName(p, names, c.name, "name");
    // A member is one of the Ethernet interfaces above: no status would ever come for another name.
    for (std::size_t m = 0; m < c.members.size(); ++m)
      if (std::ranges::none_of(s.interfaces, [&](InterfaceConfig const& i) { return i.name == c.members[m]; }))
        p.failAt(p.place("members") + "[" + std::to_string(m) + "]",
                 "\"" + c.members[m] + "\" is not among the interfaces");
    s.portChannels.push_back(c);
  });
  if (auto cdp = n.child("cdp")) {
    cdp->onlyFields({"interfaces", "portChannels"});
    s.cdpInterfaces = cdp->texts("interfaces");
    s.cdpPortChannels = cdp->texts("portChannels");
  }
  n.forEach("vlans", [&](std::string const& at, json_t const* e) {
    if (!json_is_integer(e) || json_integer_value(e) < 1 || json_integer_value(e) > 4094)
      n.failAt(at, "must be a VLAN id from 1 to 4094");
    s.vlans.push_back(static_cast<unsigned>(json_integer_value(e)));
  });
  return s;
}

// A path given relative to the configuration file's folder, as absolute.
std::string besideConfig(Node const& n, std::string const& path) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::absolute(std::filesystem::path(n.file()).parent_path() / p);
  return p.lexically_normal().string();
}

// A real server's https URL, or a simulated one's scenario file (named relative to the configuration file).
std::string urlOf(Node const& n) {
  std::string url = n.requiredText("url");
  constexpr std::string_view kSim = "sim:";
  if (url.starts_with(kSim)) return std::string(kSim) + besideConfig(n, url.substr(kSim.size()));
  // A password in the URL would show wherever the URL is shown.
  if (std::string const fault = VmwareVI::httpsUrlFault(url); !fault.empty())
    n.fail("url", fault.starts_with("must be https:/") ? fault + " or sim:FILE" : fault);
  return url;
}

// A file named by field `key`, relative to the configuration's folder, that must be a non-empty regular file.
std::pair<std::string, Orb::Fd> fieldFile(Node const& n, char const* key, std::string const& name) {
  std::string const path = besideConfig(n, name);
  std::string whyNot;
  Orb::Fd fd = openRegularFile(path, whyNot);
  if (fd.get() < 0) n.fail(key, quoted(path) + " " + whyNot);
  return {path, std::move(fd)};
}

// The start of the file, at most `limit` + 1 bytes (one more tells that it is longer).
std::string readBounded(Node const& n, char const* key, std::string const& path, int fd, std::size_t limit) {
  std::string text(limit + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t const r = ::read(fd, text.data() + got, text.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) n.fail(key, quoted(path) + " cannot be read: " + std::strerror(errno));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (got > limit) n.fail(key, quoted(path) + " is longer than " + std::to_string(limit) + " bytes");
  text.resize(got);
  return text;
}

// The password stands in the file or on the first line of a file of its own.
std::string readPassword(Node const& n) {
  auto inline_ = n.text("password");
  auto file = n.text("passwordFile");
  if (inline_ && file) n.fail("passwordFile", "cannot stand beside \"password\"");
  if (!file) return inline_.value_or("");
  auto const [path, fd] = fieldFile(n, "passwordFile", *file);
  std::string const text = readBounded(n, "passwordFile", path, fd.get(), kPasswordFileLimit);
  std::string password = text.substr(0, text.find('\n'));
  if (password.ends_with('\r')) password.pop_back();
  if (password.empty()) n.fail("passwordFile", quoted(path) + " holds no password on its first line");
  return password;
}

// Whether `text` holds at least one PEM certificate that OpenSSL reads, as libcurl would when it verifies.
bool holdsCertificate(std::string const& text) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
  if (!bio) return false;
  X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
  X509_free(certificate);
  return certificate != nullptr;
}

// "caFile" and "insecureSkipVerify" of a server's object, into its settings `c`.
template <class C>
void readTls(Node const& n, C& c) {
  if (auto const ca = n.text("caFile"); ca && !ca->empty()) {
    auto const [path, fd] = fieldFile(n, "caFile", *ca);
    if (!holdsCertificate(readBounded(n, "caFile", path, fd.get(), kCaFileLimit)))
      n.fail("caFile", quoted(path) + " holds no PEM certificate (\"-----BEGIN CERTIFICATE-----\")");
    c.caFile = path;
  }
  c.insecureSkipVerify = n.flag("insecureSkipVerify", false);
}

SessionConfig readSession(Node const& n) {
  n.onlyFields({"slice", "enabled", "vcenter", "vshield"});
  SessionConfig s;
  s.slice = n.text("slice").value_or("");
  if (std::string const fault = sliceNameFault(s.slice); !fault.empty()) n.fail("slice", fault);
  s.enabled = n.flag("enabled", true);
  auto vc = n.child("vcenter");
  if (!vc) n.fail("vcenter", "is missing");
  vc->onlyFields(
      {"url", "username", "password", "passwordFile", "autoVlan", "allowedVlans", "caFile", "insecureSkipVerify"});
  s.vcenter.url = urlOf(*vc);
  s.vcenter.username = vc->text("username").value_or("");
  s.vcenter.password = readPassword(*vc);
  s.vcenter.autoVlan = vc->flag("autoVlan", false);
  s.vcenter.allowedVlans = vc->text("allowedVlans").value_or("");
  auto check = BrixUtils::computeVlanSet(BrixUtils::VlanIdSet::Ptr(new BrixUtils::VlanIdSet), s.vcenter.allowedVlans);
  if (!check) vc->fail("allowedVlans", check.error.stringValue());
  readTls(*vc, s.vcenter);
  if (auto vs = n.child("vshield")) {
    vs->onlyFields({"url", "username", "password", "passwordFile", "caFile", "insecureSkipVerify"});
    VshieldConfig& v = s.vshield.emplace();
    v.url = vs->text("url") ? urlOf(*vs) : "";
    v.username = vs->text("username").value_or("");
    v.password = readPassword(*vs);
    readTls(*vs, v);
  }
  return s;
}

// jansson's text quotes the token near the fault, which may be a password: only the place and the kind.
std::string parseFailure(json_error_t const& error) {
  std::string const kind =
      json_error_code(&error) == json_error_duplicate_key ? "a key stands twice in one object" : "not valid JSON";
  return "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " + kind;
}

}  // namespace

std::string sliceNameFault(std::string const& name) {
  if (name.empty()) return "is missing";
  if (name.find('/') != std::string::npos) return "must not contain \"/\"";
  return std::string();
}

HostConfig readHostConfig(std::string const& path) {
  std::string whyNot;
  Orb::Fd const fd = openRegularFile(path, whyNot);
  if (fd.get() < 0) throw ConfigError(path + ": the file " + whyNot);
  json_error_t err;
  json_t* root = json_loadfd(fd.get(), JSON_REJECT_DUPLICATES, &err);
  if (!root) throw ConfigError(path + ": " + parseFailure(err));
  Orb::JsonOwner const hold(root);
  Node top(path, "", root);
  top.onlyFields({"switch", "sessions"});
  HostConfig config;
  auto sw = top.child("switch");
  if (!sw) top.fail("switch", "is missing");
  config.switchConfig = readSwitch(*sw);
  std::set<std::string> slices;
  top.forEach("sessions", [&](std::string const& at, json_t const* e) {
    Node s = top.element(at, e);
    config.sessions.push_back(readSession(s));
    uniqueName(s, slices, config.sessions.back().slice, "slice");
  });
  return config;
}

}  // namespace Host
