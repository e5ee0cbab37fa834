#include "output_text_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "code_page.h"
#include "memory_file_system.h"

namespace ordplan {
namespace {

struct Writer {
  MemoryFileSystem files;
  PendingIoResult pending;
  OutputTextFile report{files, Windows1250(), pending};

  Writer() {
    report.Bind(u"ordplan.prn");
    report.Create();
  }
  const std::string& Disk() { return files.Files[u"ordplan.prn"]; }
};

TEST(OutputTextFile, FieldKinds) {
  Writer w;
  w.report.WriteText(u"Dokoncen\u00ED \u4E00");  // a character 1250 lacks becomes '?'
  w.report.WriteChar(u'A', 3);
  w.report.WriteChar(u'B', 0);
  w.report.WriteChar(u'C', 1);
  w.report.WriteChar(u'\u010D', 2);
  w.report.WriteInteger(std::int64_t{0}, 10);
  w.report.WriteInteger(std::int64_t{-7}, 0);
  w.report.WriteFixed(30000.0, 8, 3);
  w.report.WriteLineEnd();
  w.report.Close();
  EXPECT_FALSE(w.pending.Error.Failed());
  EXPECT_EQ(w.Disk(), "Dokoncen\xED ?  ABC \xE8         0-730000.000\r\n");
}

// The fixed-point field of every width and value the report uses, and the ones around them:
// widths 0, 8 and 10, a width above MaxFieldWidth, decimals 0, 3 and MaxFixedDecimals, the
// exponent form.
TEST(OutputTextFile, FixedFields) {
  struct Case {
    double value;
    std::int32_t width;
    std::int32_t decimals;
    std::string expected;
  };
  const Case cases[] = {
      {1.0 / 16, 10, 3, "     0.063"},
      {3.0 / 80, 10, 3, "     0.038"},
      {9.9996, 8, 3, "  10.000"},
      {-0.0, 8, 3, "  -0.000"},
      {30000.0, 8, 3, "30000.000"},
      {1e300, 8, 3, " 1.0E+0300"},
      {2.5, 0, 0, "3"},
      {0.5, 300, 3, std::string(250, ' ') + "0.500"},
      {1.0 / 3, 10, 216, "0.33333333333333331" + std::string(199, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.value << ", width " << c.width << ", decimals " << c.decimals);
    Writer w;
    w.report.WriteFixed(c.value, c.width, c.decimals);
    w.report.Close();
    EXPECT_EQ(w.Disk(), c.expected);
  }
}

// The generator's appends through the buffer and the writer's own writes go into one text.
TEST(OutputTextFile, BufferAppendsJoinTheWrites) {
  Writer w;
  w.report.WriteText(u"P[");
  w.report.Buffer().Append("12");
  w.report.WriteText(u"]:");
  char* room = w.report.Buffer().Room(4);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "AB\r\n", 4);
  w.report.Buffer().Commit(4);
  w.report.WriteChar(u'C', 3);
  w.report.Close();
  EXPECT_EQ(w.Disk(), "P[12]:AB\r\n  C");
  EXPECT_EQ(&w.report.GetCodePage(), &Windows1250());
}

// Bind lets an open file go unwritten; Create empties an existing file.
TEST(OutputTextFile, BindAndCreateStartAfresh) {
  Writer w;
  w.report.WriteText(u"lost");
  w.report.Bind(u"other.prn");
  EXPECT_FALSE(w.report.IsOpen());
  w.files.Files[u"other.prn"] = "old text";
  w.report.Create();
  EXPECT_TRUE(w.report.IsOpen());
  EXPECT_EQ(w.files.Files[u"other.prn"], "");
  w.report.WriteText(u"new");
  w.report.Close();
  EXPECT_EQ(w.files.Files[u"other.prn"], "new");
  EXPECT_EQ(w.Disk(), "");
}

TEST(OutputTextFile, CreateFailureIsRecorded) {
  MemoryFileSystem files;
  files.CreateError = ErrorAccessDenied;
  PendingIoResult pending;
  OutputTextFile report(files, Windows1250(), pending);
  report.Bind(u"ordplan.prn");
  report.Create();
  EXPECT_EQ(pending.Error, ErrorAccessDenied);
  EXPECT_FALSE(report.IsOpen());
}

TEST(OutputTextFile, RepeatedTextsAreConvertedAlike) {
  // Many different texts and characters, one after the other: each is written as itself.
  Writer w;
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    std::u16string text(static_cast<std::size_t>(i % 7 + 1), static_cast<char16_t>(u'a' + i % 23));
    w.report.WriteText(text);
    expected += std::string(text.begin(), text.end());
    w.report.WriteChar(static_cast<char16_t>(0x100 + i), 0);
    char16_t unit = static_cast<char16_t>(0x100 + i);
    std::string bytes;
    Windows1250().Encode(std::u16string_view(&unit, 1), bytes);
    expected += bytes;
  }
  w.report.Close();
  EXPECT_EQ(w.Disk(), expected);
}

}  // namespace
}  // namespace ordplan
