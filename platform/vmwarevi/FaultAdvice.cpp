#include "platform/vmwarevi/FaultAdvice.h"

#include "platform/vmwarevi/Url.h"

namespace VmwareVI {

namespace {

// "URL: text", unless the text names the URL already.
std::string at(std::string const& text, std::string const& shown) {
  return text.find(shown) != std::string::npos ? text : shown + ": " + text;
}

}  // namespace

Fault connectFaultAdvised(Fault const& f, std::string const& url, char const* doc) {
  std::string const shown = urlForDisplay(url);
  std::string advice;
  if (f.text.starts_with("TLS failure") && f.text.find("certificate") != std::string::npos) {
    advice = f.text.find("name") != std::string::npos
                 ? "the certificate does not name the URL's host: use a name it lists, see " + std::string(doc)
                 : "certificate not trusted: set caFile, see " + std::string(doc);
    return Fault{f.kind, f.rpc, advice + " (" + at(f.text, shown) + ")"};
  }
  return Fault{f.kind, f.rpc, at(f.text, shown)};
}

Fault loginFaultAdvised(Fault const& f, std::string const& username, std::string const& url, char const* doc) {
  std::string const shown = urlForDisplay(url);
  if (f.kind != Fault::Kind::notAuthenticated) return connectFaultAdvised(f, url, doc);
  return Fault{f.kind, f.rpc,
               "login refused for user " + username + " at " + shown + ": check username and password (see " + doc +
                   "): " + f.text};
}

}  // namespace VmwareVI
