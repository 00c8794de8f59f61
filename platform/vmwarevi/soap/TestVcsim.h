#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "platform/vmwarevi/wire/TestChild.h"

// Tests only: the vCenter simulator (vcsim) on a free loopback port, and its control tool (vcctl).
// Every wait on them is bounded; the simulator also ends when the test process goes (-stdinexit).
namespace VmwareVI::Soap::SoapTest {

// A user and a password with every character a request must escape.
inline std::string const kUser = "gw-admin";
inline std::string const kPassword = "p<a&s\"s'w>rd";

// Escaped for a URL's user part.
inline std::string escaped(std::string const& text) {
  char* e = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  std::string out(e);
  curl_free(e);
  return out;
}

// The words of each line of a tool's output.
inline std::vector<std::vector<std::string>> lines(std::string const& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    out.emplace_back();
    for (std::string w; words >> w;) out.back().push_back(w);
  }
  return out;
}

// The environment variable's path, else the tool in GW_VCSIM_DIR; empty when it is not there.
inline std::string toolPath(char const* variable, char const* name) {
  char const* set = std::getenv(variable);
  std::string const path = set && *set ? std::string(set) : std::string(GW_VCSIM_DIR) + "/" + name;
  return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

inline std::string vcsimPath() { return toolPath("VCSIM_BIN", "vcsim"); }
inline std::string vcctlPath() { return toolPath("VCCTL_BIN", "vcctl"); }

using WireTest::Child;

class Vcsim {
 public:
  explicit Vcsim(std::vector<std::string> args) : args_(std::move(args)) { start("127.0.0.1:0"); }

  // "https://127.0.0.1:PORT/sdk" (http with -tls=false).
  std::string const& url() const { return url_; }

  void stop() { process_.reset(); }
  // Again on the same port, with a new inventory.
  void restart() {
    stop();
    start(address_);
  }

  // Runs vcctl against the simulator; returns its output, fails the call when it fails.
  std::string control(std::vector<std::string> const& args, std::string const& credentials) const {
    auto const authority = url_.find("//") + 2;
    std::vector<std::string> argv{vcctlPath(), "-u",
                                  url_.substr(0, authority) + credentials + "@" + url_.substr(authority)};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child(argv, false);
    std::string output;
    int const status = child.wait(std::chrono::steady_clock::now() + std::chrono::seconds(10), output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("vcctl failed: " + args.at(0));
    return output;
  }

 private:
  void start(std::string const& listen) {
    std::vector<std::string> argv{vcsimPath(), "-l", listen, "-stdinexit"};
    argv.insert(argv.end(), args_.begin(), args_.end());
    process_ = std::make_unique<Child>(argv, true);
    // "export GOVC_URL=https://user:pass@127.0.0.1:PORT/sdk GOVC_SIM_PID=N"
    std::string const line = process_->line(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    auto const begin = line.find("GOVC_URL=");
    auto const end = line.find(' ', begin);
    if (begin == std::string::npos || end == std::string::npos) throw std::runtime_error("vcsim did not start");
    std::string url = line.substr(begin + 9, end - begin - 9);
    auto const authority = url.find("//") + 2;
    auto const at = url.find('@', authority);
    if (at != std::string::npos) url.erase(authority, at + 1 - authority);
    url_ = url;
    address_ = url.substr(authority, url.find('/', authority) - authority);
  }

  std::vector<std::string> const args_;
  std::unique_ptr<Child> process_;
  std::string url_;
  std::string address_;  // host:port
};

// A self-signed 2048-bit certificate for 127.0.0.1 and its key, made with openssl in a folder of their
// own that goes with the object. The certificate is its own authority: it serves as the CA file too.
class TestCertificate {
 public:
  TestCertificate() {
    char dir[] = "/tmp/gw-cert-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    dir_ = dir;
    Child openssl({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key(), "-out",
                   certificate(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                  false);
    std::string output;
    int const status = openssl.wait(std::chrono::steady_clock::now() + std::chrono::seconds(30), output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("openssl failed");
  }
  ~TestCertificate() { std::filesystem::remove_all(dir_); }
  TestCertificate(TestCertificate const&) = delete;
  TestCertificate& operator=(TestCertificate const&) = delete;

  std::string certificate() const { return dir_ + "/cert.pem"; }
  std::string key() const { return dir_ + "/key.pem"; }
  // vcsim's arguments that make it serve the certificate.
  std::vector<std::string> vcsimArgs() const { return {"-cert", certificate(), "-key", key()}; }

 private:
  std::string dir_;
};

}  // namespace VmwareVI::Soap::SoapTest
