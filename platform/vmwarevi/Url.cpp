#include "platform/vmwarevi/Url.h"

#include <cctype>
#include <utility>

namespace VmwareVI {

namespace {

// RFC 3986: a letter, then letters, digits, "+", "-" or ".".
std::size_t schemeEnd(std::string const& url) {
  auto const colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return std::string::npos;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char const c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::string::npos;
  }
  return colon;
}

// The "user:password@" part of the URL's authority: where it starts and where the host starts; npos when none.
std::pair<std::size_t, std::size_t> userInfo(std::string const& url) {
  constexpr std::pair<std::size_t, std::size_t> kNone{std::string::npos, std::string::npos};
  auto const authority = url.find("//");
  if (authority == std::string::npos) return kNone;
  auto const start = authority + 2;
  auto const hostEnd = url.find_first_of("/?#", start);
  auto const at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
  if (at == std::string::npos || at < start) return kNone;
  return {start, at + 1};
}

}  // namespace

std::string urlScheme(std::string const& url) {
  auto const end = schemeEnd(url);
  return end == std::string::npos ? std::string() : url.substr(0, end);
}

std::string urlRest(std::string const& url) {
  auto const end = schemeEnd(url);
  return end == std::string::npos ? url : url.substr(end + 1);
}

bool urlHasUserInfo(std::string const& url) { return userInfo(url).first != std::string::npos; }

std::string urlForDisplay(std::string const& url) {
  auto const [start, host] = userInfo(url);
  if (start == std::string::npos) return url;
  return url.substr(0, start) + url.substr(host);
}

}  // namespace VmwareVI
