#include "view_text.h"

#include <gtest/gtest.h>

namespace ordplan {
namespace {

TEST(ViewText, Utf8AndVisibleLabels) {
  EXPECT_EQ(Utf8Of(u"A\u00ED\u010D\u20AC"), "A\xC3\xAD\xC4\x8D\xE2\x82\xAC");
  EXPECT_EQ(Utf8Of(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8Of(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // a lone surrogate
  struct Case {
    char16_t label;
    const char* visible;
  };
  for (const Case c : {Case{u'A', "A"}, Case{u'\t', "\xE2\x90\x89"}, Case{u'\r', "\xE2\x90\x8D"},
                       Case{u'\n', "\xE2\x90\x8A"}, Case{u' ', "\xE2\x90\xA0"},
                       Case{u'\0', "\xE2\x90\x80"}, Case{u'\x7F', "\xE2\x90\xA1"},
                       Case{u'\x81', "U+0081"}, Case{u'<', "<"}, Case{u'\u010D', "\xC4\x8D"}}) {
    EXPECT_EQ(VisibleLabel(c.label), c.visible) << static_cast<int>(c.label);
  }
}

TEST(ViewText, Escaping) {
  EXPECT_EQ(Escaped("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(JsonString(u"A\"\\\r\n\t\x1A\x81\u010D"),
            "\"A\\\"\\\\\\u000D\\u000A\\u0009\\u001A\\u0081\xC4\x8D\"");
  EXPECT_EQ(JsonString(std::string_view("x\x01y\xC4\x8D")), "\"x\\u0001y\xC4\x8D\"");
}

TEST(ViewText, Numbers) {
  EXPECT_EQ(Grouped(std::int64_t{0}), "0");
  EXPECT_EQ(Grouped(std::int64_t{999}), "999");
  EXPECT_EQ(Grouped(std::int64_t{1000}), "1,000");
  EXPECT_EQ(Grouped(std::int64_t{3628800}), "3,628,800");
  EXPECT_EQ(Grouped(std::int64_t{-2147483648}), "-2,147,483,648");
  EXPECT_EQ(Grouped(UInt128(1, 0)), "18,446,744,073,709,551,616");
  EXPECT_EQ(Digits(UInt128(~std::uint64_t{0}, ~std::uint64_t{0})),
            "340282366920938463463374607431768211455");
  struct Case {
    std::int64_t numerator;
    std::int64_t denominator;
    int decimals;
    const char* text;
  };
  for (const Case c :
       {Case{5, 3, 3, "1.667"}, Case{1, 8, 2, "0.13"}, Case{-1, 8, 2, "-0.13"},
        Case{1, 16, 3, "0.063"}, Case{-1, 3000, 3, "0.000"}, Case{16, 3, 3, "5.333"},
        Case{7, 1, 0, "7"}, Case{5, 2, 0, "3"}, Case{-21474836480, 10, 3, "-2147483648.000"}}) {
    EXPECT_EQ(Quotient(c.numerator, c.denominator, c.decimals), c.text)
        << c.numerator << "/" << c.denominator;
  }
  EXPECT_EQ(Percent(1, 6), "16.7%");
  EXPECT_EQ(Percent(6, 6), "100.0%");
  EXPECT_EQ(Percent(0, 6), "0.0%");
  EXPECT_EQ(Percent(1, 3628800), "<0.1%");
}

}  // namespace
}  // namespace ordplan
