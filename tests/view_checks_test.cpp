#include "view_checks.h"

#include <gtest/gtest.h>

namespace ordplan {
namespace {

TEST(ViewChecks, UnbalancedTagsAreFound) {
  EXPECT_EQ(UnbalancedTag("<a><b/></a>"), "");
  EXPECT_NE(UnbalancedTag("<a><b></a>"), "");
  EXPECT_NE(UnbalancedTag("<a>"), "");
  EXPECT_NE(UnbalancedTag("</a>"), "");
}

TEST(ViewChecks, JsonGrammar) {
  for (const char* text : {"", "{", "{\"a\":}", "[1,]", "\"\x01\"", "01", "1.", "{a:1}", "[] x"}) {
    EXPECT_FALSE(IsJson(text)) << text;
  }
  EXPECT_TRUE(IsJson(" {\"a\": [1, -2.50, true, null, \"\\u00e9\"]} "));
}

}  // namespace
}  // namespace ordplan
