// The daemon's configuration file: any text gives the configuration or a ConfigError, and no error text
// shows a password; no accepted URL holds one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "daemon/HostConfig.h"
#include "platform/vmwarevi/Url.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/InputFile.h"

namespace {

constexpr char kFilePassword[] = "pw-from-file-31";

// The password files the seeds name, beside the configuration as in the example.
InputFile const& configFile() {
  static InputFile const file("guestwatchd.json", {{"vcenter.password", std::string(kFilePassword) + "\n"},
                                                   {"vshield.password", std::string(kFilePassword) + "\n"}});
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  try {
    Host::HostConfig const config = Host::readHostConfig(configFile().is(data, size));
    for (auto const& session : config.sessions) {
      GW_FUZZ_CHECK(!VmwareVI::urlHasUserInfo(session.vcenter.url));
      if (session.vshield) GW_FUZZ_CHECK(!VmwareVI::urlHasUserInfo(session.vshield->url));
    }
  } catch (Host::ConfigError const& e) {
    // Only a text the input itself holds (a field's name, say) may show it.
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    if (input.find(kFilePassword) == std::string_view::npos)
      GW_FUZZ_CHECK(std::string_view(e.what()).find(kFilePassword) == std::string_view::npos);
  }
  return 0;
}
