#include "platform/vmwarevi/Url.h"

#include <cctype>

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

}  // namespace

std::string urlScheme(std::string const& url) {
  auto const end = schemeEnd(url);
  return end == std::string::npos ? std::string() : url.substr(0, end);
}

std::string urlRest(std::string const& url) {
  auto const end = schemeEnd(url);
  return end == std::string::npos ? url : url.substr(end + 1);
}

std::string urlForDisplay(std::string const& url) {
  auto const authority = url.find("//");
  if (authority == std::string::npos) return url;
  auto const start = authority + 2;
  auto const hostEnd = url.find_first_of("/?#", start);
  auto const at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

}  // namespace VmwareVI
