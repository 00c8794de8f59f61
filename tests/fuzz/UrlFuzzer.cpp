// vCenter and vShield URLs of the configuration: whatever libcurl reads as credentials (user, password,
// login options) is refused as a server URL and counted as user information, and never shown.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/vmwarevi/Url.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// Whether libcurl, reading `url` as a transfer would, finds credentials in it.
bool curlFindsCredentials(std::string const& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return false;
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
    char* text = nullptr;
    bool const found = curl_url_get(u.get(), part, &text, 0) == CURLUE_OK;
    curl_free(text);
    if (found) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const url(reinterpret_cast<char const*>(data), size);
  // libcurl takes C strings: a NUL ends what it sees, and so what a transfer would use.
  if (url.find('\0') != std::string::npos) return 0;
  if (curlFindsCredentials(url)) {
    GW_FUZZ_CHECK(VmwareVI::urlHasUserInfo(url));
    GW_FUZZ_CHECK(!VmwareVI::httpsUrlFault(url).empty());
  }
  GW_FUZZ_CHECK(!curlFindsCredentials(VmwareVI::urlForDisplay(url)));
  return 0;
}
