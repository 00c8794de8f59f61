#include <gtest/gtest.h>

#include "platform/vmwarevi/Url.h"

namespace {

using namespace VmwareVI;

TEST(Url, SchemeRestDisplayAndUserInfo) {
  struct Case {
    char const* url;
    char const* scheme;
    char const* rest;
    char const* shown;
    bool userInfo;
  };
  Case const cases[] = {
      {"sim:examples/a.json", "sim", "examples/a.json", "sim:examples/a.json", false},
      {"https://vc.lab/sdk", "https", "//vc.lab/sdk", "https://vc.lab/sdk", false},
      {"https://admin:s3cret@vc.lab/sdk", "https", "//admin:s3cret@vc.lab/sdk", "https://vc.lab/sdk", true},
      {"https://vc.lab/sdk?user=a@b", "https", "//vc.lab/sdk?user=a@b", "https://vc.lab/sdk?user=a@b", false},
      {"https://admin@vc.lab:443", "https", "//admin@vc.lab:443", "https://vc.lab:443", true},
      {"vc.lab", "", "vc.lab", "vc.lab", false},
      {"1x:y", "", "1x:y", "1x:y", false},
      // libcurl reads credentials here as well, and would log in with them.
      {"https:/admin:s3cret@vc.lab/sdk", "https", "/admin:s3cret@vc.lab/sdk", "https://vc.lab/sdk", true},
      {"https:///admin:s3cret@vc.lab/sdk", "https", "///admin:s3cret@vc.lab/sdk", "https://vc.lab/sdk", true},
      {"https://admin;auth=x@vc.lab/", "https", "//admin;auth=x@vc.lab/", "https://vc.lab/", true},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(urlScheme(c.url), c.scheme) << c.url;
    EXPECT_EQ(urlRest(c.url), c.rest) << c.url;
    EXPECT_EQ(urlForDisplay(c.url), c.shown) << c.url;
    EXPECT_EQ(urlHasUserInfo(c.url), c.userInfo) << c.url;
  }
}

TEST(Url, OnlyHttpsWithAHostAndNoCredentialsIsAServerUrl) {
  for (char const* good : {"https://vc.lab/sdk", "https://vc.lab:8443/sdk", "https://10.0.0.5", "https://[::1]:443/"})
    EXPECT_EQ(httpsUrlFault(good), "") << good;
  for (char const* bad :
       {"http://vc.lab/sdk", "https:/u:p@vc.lab", "https:///u:p@vc.lab", "https://u:p@vc.lab", "https://",
        "https://:443/", "HTTPS://vc.lab", "vc.lab", "sim:x", "https://vc lab/", "https://u@vc.lab", "https:vc.lab"})
    EXPECT_NE(httpsUrlFault(bad), "") << bad;
}

}  // namespace
