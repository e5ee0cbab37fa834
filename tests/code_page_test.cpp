#include "code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ordplan {
namespace {

TEST(Windows1250, EveryByteIsOneCharacterAndComesBack) {
  const SingleByteCodePage& codePage = Windows1250();
  for (int byte = 0; byte < 256; ++byte) {
    const unsigned char b = static_cast<unsigned char>(byte);
    char16_t unit;
    ASSERT_TRUE(codePage.DecodeCharacter(std::span(&b, 1), unit)) << byte;
    std::string back;
    codePage.Encode(std::u16string_view(&unit, 1), back);
    EXPECT_EQ(back, std::string(1, static_cast<char>(b))) << byte;
  }
}

TEST(Windows1250, KnownCharacters) {
  struct Case {
    unsigned char byte;
    char16_t unit;
  };
  for (const Case& c : {Case{0x41, u'A'}, Case{0x1A, u'\x1A'}, Case{0x80, u'\u20AC'},
                        Case{0x81, u'\u0081'}, Case{0x8A, u'\u0160'}, Case{0x9E, u'\u017E'},
                        Case{0xA5, u'\u0104'}, Case{0xC8, u'\u010C'}, Case{0xE8, u'\u010D'},
                        Case{0xED, u'\u00ED'}, Case{0xF8, u'\u0159'}, Case{0xFF, u'\u02D9'}}) {
    char16_t unit;
    ASSERT_TRUE(Windows1250().DecodeCharacter(std::span(&c.byte, 1), unit));
    EXPECT_EQ(unit, c.unit) << int{c.byte};
  }
}

TEST(Windows1250, MissingCharactersBecomeQuestionMarks) {
  std::string out;
  Windows1250().Encode(u"a\u00E6\u4E00\u20AC", out);
  EXPECT_EQ(out, "a??\x80");
  const unsigned char two[2] = {'A', 'B'};
  char16_t unit;
  EXPECT_FALSE(Windows1250().DecodeCharacter(std::span(two, 2), unit));
}

// A code page that writes each code unit as its number in brackets ("[65]"), U+2060 as nothing
// and U+FFFF as 20 bytes, and counts the conversions it makes.
class CountingCodePage final : public CodePage {
 public:
  mutable int Conversions = 0;

  bool DecodeCharacter(std::span<const unsigned char>, char16_t&) const override { return false; }
  void Encode(std::u16string_view text, std::string& out) const override {
    ++Conversions;
    for (const char16_t unit : text) {
      if (unit == u'\u2060') continue;
      if (unit == u'\uFFFF') {
        out.append(20, 'L');
      } else {
        out += '[';
        out += std::to_string(int{unit});
        out += ']';
      }
    }
  }
};

std::string Direct(const CodePage& codePage, std::u16string_view text) {
  std::string out;
  codePage.Encode(text, out);
  return out;
}

// Whatever the encoder has kept, and in whatever order, each conversion gives the code page's
// own bytes: characters and texts that share a slot (0x41, 0x141, 0x4E41; texts of one length
// and first unit) displace each other without mixing.
TEST(TextEncoder, GivesTheCodePagesBytes) {
  const std::vector<char16_t> characters = {u'A',      u'\u0141', u'\u4E41', u'\u00ED', u'\u010D',
                                            u'\u2060', u'\0',     u'\u0100', u'A',      u'\u0141'};
  const std::vector<std::u16string> texts = {
      u"", u"P", u"[", u"]:", u"]x", u"ab", u"ac", u"ab", u"ab\u00ED", u"Uloha  \tCelk.", u"P"};
  CountingCodePage counting;
  for (const CodePage* codePage :
       {static_cast<const CodePage*>(&Windows1250()), static_cast<const CodePage*>(&counting)}) {
    TextEncoder encoder(*codePage);
    EXPECT_EQ(&encoder.Target(), codePage);
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < characters.size(); ++i) {
        const char16_t unit = characters[round == 0 ? i : characters.size() - 1 - i];
        SCOPED_TRACE(testing::Message() << "character " << int{unit} << ", round " << round);
        EXPECT_EQ(encoder.Encode(unit), Direct(*codePage, std::u16string_view(&unit, 1)));
      }
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::u16string& text = texts[round == 0 ? i : texts.size() - 1 - i];
        SCOPED_TRACE(testing::Message() << "text " << i << ", round " << round);
        EXPECT_EQ(encoder.Encode(text), Direct(*codePage, text));
      }
    }
  }
}

// A conversion is made once and then copied while it stays; one that gives no bytes is not
// kept.
TEST(TextEncoder, ConvertsOnceWhileKept) {
  struct Step {
    std::u16string text;  // one unit: Encode(char16_t); otherwise Encode(text)
    int conversions;      // made so far, after this step
  };
  const std::vector<Step> steps = {
      {u"A", 1},       {u"A", 1},      {u"A", 1},       {u"\u0141", 2},  {u"A", 3},
      {u"Uloha", 4},   {u"Uloha", 4},  {u"Termin", 5},  {u"Uloha", 5},   {u"Ulohy", 6},
      {u"Uloha", 7},   {u"\u2060", 8}, {u"\u2060", 9},  {u"\u00ED", 10}, {u"\u00ED", 10},
      {u"Termin", 10}, {u"A", 10},     {u"\uFFFF", 11}, {u"\uFFFF", 11}};
  CountingCodePage codePage, reference;
  TextEncoder encoder(codePage);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& step = steps[i];
    std::string expected = Direct(reference, step.text);
    if (step.text.size() == 1) {
      expected.resize(std::min(expected.size(), TextEncoder::MaxCharBytes));
      EXPECT_EQ(encoder.Encode(step.text[0]), expected);
    } else {
      EXPECT_EQ(encoder.Encode(step.text), expected);
    }
    EXPECT_EQ(codePage.Conversions, step.conversions);
  }
}

}  // namespace
}  // namespace ordplan
