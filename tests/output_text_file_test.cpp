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

TEST(OutputTextFile, GrowsInWholeBlocksAndCloseWritesTheRest) {
  Writer w;
  const std::string line(100, 'x');
  std::size_t written = 0;
  while (written + line.size() <= OutputTextFile::BatchSize + 1000) {
    w.report.WriteBytes(line);
    written += line.size();
    EXPECT_EQ(w.Disk().size() % OutputTextFile::TextBufferSize, 0u);
  }
  EXPECT_EQ(w.Disk().size(), OutputTextFile::BatchSize);
  w.report.Close();
  EXPECT_EQ(w.Disk().size(), written);
  EXPECT_FALSE(w.pending.Error.Failed());
  EXPECT_EQ(w.files.WriteCalls, (std::vector<std::size_t>{OutputTextFile::BatchSize,
                                                          written - OutputTextFile::BatchSize}));
}

TEST(OutputTextFile, AbandonKeepsTheWholeBlocksWritten) {
  struct Case {
    std::size_t written;
    std::size_t kept;
  };
  for (const Case c : {Case{0, 0}, Case{127, 0}, Case{128, 128}, Case{300, 256},
                       Case{OutputTextFile::BatchSize + 130, OutputTextFile::BatchSize + 128}}) {
    SCOPED_TRACE(c.written);
    Writer w;
    w.report.WriteBytes(std::string(c.written, 'y'));
    w.report.Abandon();
    EXPECT_EQ(w.Disk().size(), c.kept);
  }
}

TEST(OutputTextFile, AfterAFailedWriteAbandonAddsNothing) {
  Writer w;
  w.files.WriteFailsAfter = 1000;
  w.report.WriteBytes(std::string(OutputTextFile::BatchSize + 300, 'z'));
  EXPECT_EQ(w.pending.Error, FileResult::System(28));
  w.report.Abandon();
  EXPECT_EQ(w.Disk().size(), 1000u);  // what the system stored of the failed write
}

TEST(OutputTextFile, FailedWriteAtCloseLeavesTheFileOpen) {
  Writer w;
  w.files.WriteFailsAfter = 0;
  w.report.WriteText(u"abc");
  w.report.Close();
  EXPECT_EQ(w.pending.Error, FileResult::System(28));
  EXPECT_TRUE(w.report.IsOpen());
  EXPECT_EQ(w.Disk(), "");
}

TEST(OutputTextFile, TextBuiltInPlaceIsAppendedByCommit) {
  Writer w;
  w.report.WriteBytes("ab");
  char* room = w.report.Room(10);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "cdefghijkl", 10);
  w.report.Commit(3);  // the bytes after the first three are not part of the text
  w.report.WriteBytes("x");
  // The room never reaches the end of the batch: what fits is one byte less than is left.
  const std::size_t left = OutputTextFile::BatchSize - 6;
  EXPECT_EQ(w.report.Room(left), nullptr);
  room = w.report.Room(left - 1);
  ASSERT_NE(room, nullptr);
  std::memset(room, 'y', left - 1);
  w.report.Commit(left - 1);
  EXPECT_EQ(w.Disk(), "");  // nothing handed over yet
  w.report.WriteBytes("zz");
  EXPECT_EQ(w.Disk().size(), OutputTextFile::BatchSize);
  w.report.Close();
  EXPECT_EQ(w.Disk(), "abcdex" + std::string(left - 1, 'y') + "zz");

  MemoryFileSystem files;
  PendingIoResult pending;
  OutputTextFile unopened(files, Windows1250(), pending);
  EXPECT_EQ(unopened.Room(1), nullptr);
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
  // Many different texts through the conversion memo: each is still written as itself.
  Writer w;
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    std::u16string text(static_cast<std::size_t>(i % 7 + 1), static_cast<char16_t>(u'a' + i % 23));
    w.report.WriteText(text);
    expected += std::string(text.begin(), text.end());
    w.report.WriteChar(static_cast<char16_t>(0x100 + i), 0);  // shares memo slots with 0x00-0xFF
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

namespace ordplan {
namespace {

// What the plain 128-byte buffer leaves on `files`: each full buffer in one write call, the
// run checking after each statement and ending at the first failure; the rest at the close.
std::string PlainBufferReport(MemoryFileSystem& files, const std::vector<std::string>& statements) {
  std::unique_ptr<OsFile> file;
  EXPECT_EQ(files.CreateForWriting(u"plain.prn", file), FileSuccess);
  std::string buffer;
  std::size_t stored = 0;
  bool failed = false;
  for (const std::string& statement : statements) {
    for (const char byte : statement) {
      buffer += byte;
      if (buffer.size() == OutputTextFile::TextBufferSize) {
        failed = file->Write(buffer.data(), buffer.size(), stored).Failed() || failed;
        buffer.clear();
      }
    }
    if (failed) return files.Files[u"plain.prn"];
  }
  if (!buffer.empty()) file->Write(buffer.data(), buffer.size(), stored);
  return files.Files[u"plain.prn"];
}

// A disk that refuses large writes whole (ext4 nearly full) still keeps what the plain
// 128-byte buffer would have stored, byte for byte, whichever write the disk fills up in: a
// batch's, the close's or the whole blocks that a failure elsewhere hands over.
TEST(OutputTextFile, RefusedLargeWritesKeepWhatTheSmallBufferWould) {
  std::vector<std::string> statements;
  std::string full;
  for (int i = 0; full.size() < 2 * OutputTextFile::BatchSize + 5000; ++i) {
    statements.push_back(std::string(static_cast<std::size_t>(60 + i % 67), 'a' + i % 26));
    full += statements.back();
  }
  const std::size_t batch = OutputTextFile::BatchSize;
  for (const std::size_t wholeFailureAbove : {std::size_t{128}, std::size_t{4096}}) {
    for (const std::size_t free :
         {std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{128}, std::size_t{129},
          std::size_t{599040}, std::size_t{599041}, batch - 1, batch, batch + 130, 2 * batch + 4000,
          full.size() - 1, full.size()}) {
      SCOPED_TRACE(testing::Message()
                   << "free " << free << ", whole failure above " << wholeFailureAbove);
      Writer w;
      w.files.WriteFailsAfter = free;
      w.files.WholeFailureAbove = wholeFailureAbove;
      bool failed = false;
      for (const std::string& statement : statements) {
        w.report.WriteBytes(statement);
        if ((failed = w.pending.Error.Failed())) break;
      }
      if (!failed) w.report.Close();
      EXPECT_EQ(w.pending.Error,
                failed || free < full.size() ? FileResult::System(28) : FileSuccess);
      MemoryFileSystem plain;
      plain.WriteFailsAfter = free;
      plain.WholeFailureAbove = wholeFailureAbove;
      const std::string expected = PlainBufferReport(plain, statements);
      EXPECT_EQ(w.Disk().size(), expected.size());
      EXPECT_TRUE(w.Disk() == expected);
      EXPECT_EQ(w.Disk(), full.substr(0, w.Disk().size()));
      EXPECT_EQ(w.Disk().size(), std::min(free, full.size()));
    }
  }
}

// A write that fails whole is handed over again in halves of whole blocks, a piece that is
// stored followed by one of the same length, until a single block fails; with 1000 bytes free
// for a 1 MiB batch: 1 MiB, 512 KiB, ..., 1024 fail; 512 is stored and 512 fails; 256 is
// stored and 256 fails; 128 is stored, and 128 stores the last 104 bytes and fails.
TEST(OutputTextFile, RefusedWriteIsHalvedDownToABlock) {
  Writer w;
  w.files.WriteFailsAfter = 1000;
  w.files.WholeFailureAbove = 128;
  w.report.WriteBytes(std::string(OutputTextFile::BatchSize, 'h'));
  EXPECT_EQ(w.pending.Error, FileResult::System(28));
  std::vector<std::size_t> expected;
  for (std::size_t size = OutputTextFile::BatchSize; size >= 1024; size /= 2) {
    expected.push_back(size);
  }
  for (const std::size_t size : {512, 512, 256, 256, 128, 128}) expected.push_back(size);
  EXPECT_EQ(w.files.WriteCalls, expected);
  EXPECT_EQ(w.Disk(), std::string(1000, 'h'));
}

}  // namespace
}  // namespace ordplan
