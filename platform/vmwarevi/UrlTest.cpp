#include <gtest/gtest.h>

#include "platform/vmwarevi/Url.h"

namespace {

using namespace VmwareVI;

TEST(Url, SchemeRestAndDisplay) {
  struct Case {
    char const* url;
    char const* scheme;
    char const* rest;
    char const* shown;
  };
  Case const cases[] = {
      {"sim:examples/a.json", "sim", "examples/a.json", "sim:examples/a.json"},
      {"https://vc.lab/sdk", "https", "//vc.lab/sdk", "https://vc.lab/sdk"},
      {"https://admin:s3cret@vc.lab/sdk", "https", "//admin:s3cret@vc.lab/sdk", "https://vc.lab/sdk"},
      {"https://vc.lab/sdk?user=a@b", "https", "//vc.lab/sdk?user=a@b", "https://vc.lab/sdk?user=a@b"},
      {"vc.lab", "", "vc.lab", "vc.lab"},
      {"1x:y", "", "1x:y", "1x:y"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(urlScheme(c.url), c.scheme) << c.url;
    EXPECT_EQ(urlRest(c.url), c.rest) << c.url;
    EXPECT_EQ(urlForDisplay(c.url), c.shown) << c.url;
  }
}

}  // namespace
