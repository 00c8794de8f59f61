#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vmwarevi/wire/TestChild.h"

// Tests only: the fake vShield Manager of fake_vshield.py on a free loopback port, with a certificate of
// its own (its CA file) made for this object. GW_FAKE_VSHIELD_DIR names the folder of the script and
// its fixtures.
namespace VshieldTest {

// What an Authorization header of HTTP Basic carries for these credentials.
inline std::string basicCredentials(std::string const& user, std::string const& password) {
  static char const kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string const in = user + ":" + password;
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    unsigned const n = (static_cast<unsigned char>(in[i]) << 16) |
                       (i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) << 8 : 0) |
                       (i + 2 < in.size() ? static_cast<unsigned char>(in[i + 2]) : 0);
    for (std::size_t k = 0; k < 4; ++k) out += i + k <= in.size() ? kDigits[(n >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

struct FakeOptions {
  std::string user = "admin";
  std::string password = "Vs-pw&<1>";
  int pageLimit = 1024;  // the most wires a page holds, whatever the client asks
  int generatedWires = 0;
};

struct FakeRequest {
  std::string path;
  bool authorized;  // carried an Authorization header
};

class FakeVshield {
 public:
  explicit FakeVshield(FakeOptions options = {}) : options_(std::move(options)) {
    char dir[] = "/tmp/gw-fake-vshield-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    dir_ = dir;
    start(0);
  }
  ~FakeVshield() {
    process_.reset();
    std::filesystem::remove_all(dir_);
  }
  FakeVshield(FakeVshield const&) = delete;
  FakeVshield& operator=(FakeVshield const&) = delete;

  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string caFile() const { return dir_ + "/cert.pem"; }
  std::string const& dir() const { return dir_; }
  FakeOptions const& options() const { return options_; }
  // What the Authorization header of its credentials carries.
  std::string basicCredentials() const { return VshieldTest::basicCredentials(options_.user, options_.password); }

  // A command of the script ("answer PATH STATUS FILE", "stall PATH"...); waits for it to be taken.
  void command(std::string const& line) {
    if (!process_->write(line + "\n")) throw std::runtime_error("fake vShield gone");
    while (readLine() != "OK") {
    }
  }
  // Answers `path` with `status` and `body` from now on.
  void answer(std::string const& path, int status, std::string const& body) {
    std::string const file = dir_ + "/answer-" + std::to_string(++answers_);
    std::ofstream(file) << body;
    command("answer " + path + " " + std::to_string(status) + " " + file);
  }
  std::vector<FakeRequest> requests() {
    process_->write("requests\n");
    std::vector<FakeRequest> out;
    for (std::string line = readLine(); line != "END"; line = readLine()) {
      auto const space = line.rfind(' ');
      out.push_back({line.substr(4, space - 4), line.substr(space + 1) == "auth"});
    }
    readLine();  // OK
    return out;
  }

  void stop() { process_.reset(); }
  // Again on the same port, with the same certificate and a fresh record.
  void restart() {
    stop();
    start(port_);
  }

 private:
  std::string readLine() {
    std::string const line = process_->line(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    if (line.empty()) throw std::runtime_error("fake vShield did not answer");
    return line;
  }

  void start(int port) {
    std::string const home = GW_FAKE_VSHIELD_DIR;
    process_ = std::make_unique<VmwareVI::WireTest::Child>(
        std::vector<std::string>{"/usr/bin/python3", home + "/fake_vshield.py", "--dir", dir_, "--fixtures",
                                 home + "/fixtures", "--user", options_.user, "--password", options_.password, "--port",
                                 std::to_string(port), "--page-limit", std::to_string(options_.pageLimit), "--wires",
                                 std::to_string(options_.generatedWires)},
        true);
    std::string const line = process_->line(std::chrono::steady_clock::now() + std::chrono::seconds(30));
    if (!line.starts_with("PORT ")) throw std::runtime_error("fake vShield did not start");
    port_ = std::stoi(line.substr(5));
  }

  FakeOptions const options_;
  std::string dir_;
  std::unique_ptr<VmwareVI::WireTest::Child> process_;
  int port_ = 0;
  int answers_ = 0;
};

}  // namespace VshieldTest
