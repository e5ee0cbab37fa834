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
  w.report.WriteInteger(0, 10);
  w.report.WriteInteger(-7, 0);
  w.report.WriteFixed(30000.0, 8, 3);
  w.report.WriteLineEnd();
  w.report.Close();
  EXPECT_FALSE(w.pending.Error.Failed());
  EXPECT_EQ(w.Disk(), "Dokoncen\xED ?  ABC \xE8         0-730000.000\r\n");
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

}  // namespace
}  // namespace ordplan
