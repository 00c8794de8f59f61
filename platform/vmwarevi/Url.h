#pragma once

#include <string>

namespace VmwareVI {

// "https" of "https://vc.lab/sdk", "sim" of "sim:inventory.json"; empty when there is none.
std::string urlScheme(std::string const& url);
// What follows the scheme and its ":" (the whole text when there is no scheme).
std::string urlRest(std::string const& url);
// Whether the URL carries a "user:password@" part, as we read it or as libcurl does (libcurl also reads
// "https:/user:pw@host" and "https:///user:pw@host" so, and would log in with them).
bool urlHasUserInfo(std::string const& url);
// The URL as messages may show it: without a "user:password@" part.
std::string urlForDisplay(std::string const& url);
// Why `url` is no "https://HOST[:PORT][/PATH]" that libcurl reads as such, without credentials; empty when it is.
std::string httpsUrlFault(std::string const& url);

}  // namespace VmwareVI
