#include "platform/vmwarevi/Url.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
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

using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// libcurl's reading of the URL, as a transfer with it would log in; null when libcurl refuses it.
CurlUrl curlUrl(std::string const& url) {
  CurlUrl u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) u.reset();
  return u;
}

// Whether libcurl finds a user name, a password or login options in the URL.
bool curlCredentials(CURLU* u) {
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
    char* text = nullptr;
    CURLUcode const got = curl_url_get(u, part, &text, 0);
    curl_free(text);
    if (got == CURLUE_OK) return true;
  }
  return false;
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

bool urlHasUserInfo(std::string const& url) {
  if (userInfo(url).first != std::string::npos) return true;
  CurlUrl const u = curlUrl(url);
  return u && curlCredentials(u.get());
}

std::string urlForDisplay(std::string const& url) {
  std::string shown = url;
  if (auto const [start, host] = userInfo(url); start != std::string::npos)
    shown = url.substr(0, start) + url.substr(host);
  // What libcurl still reads as credentials: its own text of the URL without them.
  CurlUrl const u = curlUrl(shown);
  if (!u || !curlCredentials(u.get())) return shown;
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS})
    curl_url_set(u.get(), part, nullptr, 0);
  char* text = nullptr;
  shown = curl_url_get(u.get(), CURLUPART_URL, &text, 0) == CURLUE_OK ? text : "(a URL with credentials)";
  curl_free(text);
  return shown;
}

std::string httpsUrlFault(std::string const& url) {
  constexpr std::string_view kHttps = "https://";
  if (url.starts_with("http://")) return "must be https: the agent talks to servers over TLS only";
  if (!url.starts_with(kHttps) || url.size() == kHttps.size() || url[kHttps.size()] == '/')
    return "must be https://HOST[:PORT][/PATH]";
  CurlUrl const u = curlUrl(url);
  if (!u) return "is not a URL that libcurl reads";
  if (urlHasUserInfo(url)) return "must not hold a user name or password (they go in \"username\" and \"password\")";
  char* scheme = nullptr;
  bool const https =
      curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && std::string_view(scheme) == "https";
  curl_free(scheme);
  char* host = nullptr;
  bool const hasHost = curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && *host;
  curl_free(host);
  if (!https || !hasHost) return "must be https://HOST[:PORT][/PATH]";
  return "";
}

}  // namespace VmwareVI
