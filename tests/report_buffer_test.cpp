#include "report_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "memory_file_system.h"

namespace ordplan {
namespace {

constexpr std::size_t Block = ReportBuffer::TextBufferSize;
constexpr std::size_t Batch = ReportBuffer::BatchSize;

// A buffer on a file just created in memory.
struct Buffered {
  MemoryFileSystem files;
  PendingIoResult pending;
  ReportBuffer buffer{pending};

  Buffered() {
    std::unique_ptr<OsFile> file;
    EXPECT_EQ(files.CreateForWriting(u"ordplan.prn", file), FileSuccess);
    buffer.Open(std::move(file));
  }
  const std::string& Disk() { return files.Files[u"ordplan.prn"]; }
};

TEST(ReportBuffer, GrowsInWholeBlocksAndCloseWritesTheRest) {
  Buffered b;
  const std::string line(100, 'x');
  std::size_t written = 0;
  while (written + line.size() <= Batch + 1000) {
    b.buffer.Append(line);
    written += line.size();
    EXPECT_EQ(b.Disk().size() % Block, 0u);
  }
  EXPECT_EQ(b.Disk().size(), Batch);
  b.buffer.Close();
  EXPECT_FALSE(b.buffer.IsOpen());
  EXPECT_EQ(b.Disk().size(), written);
  EXPECT_FALSE(b.pending.Error.Failed());
  EXPECT_EQ(b.files.WriteCalls, (std::vector<std::size_t>{Batch, written - Batch}));
}

// One append longer than what is left of the batch, or than several batches: each batch is
// handed over as it fills, and the text arrives whole and in order.
TEST(ReportBuffer, LongAppendsCrossBatches) {
  struct Case {
    std::size_t before;  // bytes appended first
    std::size_t length;  // then one append of this many
    std::vector<std::size_t> writeCalls;
  };
  const Case cases[] = {
      {0, Batch, {Batch}},
      {0, Batch + 1, {Batch}},
      {10, Batch - 10, {Batch}},
      {10, Batch - 9, {Batch}},
      {Batch - 1, 2 * Batch + 5, {Batch, Batch, Batch}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " then " << c.length);
    Buffered b;
    std::string text(c.before, 'a');
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('b' + i % 23);
    b.buffer.Append(std::string_view(text).substr(0, c.before));
    b.buffer.Append(std::string_view(text).substr(c.before));
    EXPECT_EQ(b.files.WriteCalls, c.writeCalls);
    b.buffer.Close();
    EXPECT_TRUE(b.Disk() == text);
  }
}

TEST(ReportBuffer, AbandonKeepsTheWholeBlocksWritten) {
  struct Case {
    std::size_t written;
    std::size_t kept;
  };
  for (const Case c :
       {Case{0, 0}, Case{127, 0}, Case{128, 128}, Case{300, 256}, Case{Batch + 130, Batch + 128}}) {
    SCOPED_TRACE(c.written);
    Buffered b;
    b.buffer.Append(std::string(c.written, 'y'));
    b.buffer.Abandon();
    EXPECT_EQ(b.Disk().size(), c.kept);
  }
}

TEST(ReportBuffer, AfterAFailedWriteAbandonAddsNothing) {
  Buffered b;
  b.files.WriteFailsAfter = 1000;
  b.buffer.Append(std::string(Batch + 300, 'z'));
  EXPECT_EQ(b.pending.Error, FileResult::System(28));
  b.buffer.Abandon();
  EXPECT_EQ(b.Disk().size(), 1000u);  // what the system stored of the failed write
}

TEST(ReportBuffer, FailedWriteAtCloseLeavesTheFileOpen) {
  Buffered b;
  b.files.WriteFailsAfter = 0;
  b.buffer.Append("abc");
  b.buffer.Close();
  EXPECT_EQ(b.pending.Error, FileResult::System(28));
  EXPECT_TRUE(b.buffer.IsOpen());
  EXPECT_EQ(b.Disk(), "");
}

// Release lets the file go: nothing batched is written, and there is nothing left to close.
TEST(ReportBuffer, ReleaseWritesNothing) {
  Buffered b;
  b.buffer.Append(std::string(300, 'r'));
  b.buffer.Release();
  EXPECT_FALSE(b.buffer.IsOpen());
  b.buffer.Close();
  b.buffer.Abandon();
  EXPECT_EQ(b.Disk(), "");
  EXPECT_TRUE(b.files.WriteCalls.empty());
  EXPECT_FALSE(b.pending.Error.Failed());
}

TEST(ReportBuffer, TextBuiltInPlaceIsAppendedByCommit) {
  Buffered b;
  b.buffer.Append("ab");
  char* room = b.buffer.Room(10);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "cdefghijkl", 10);
  b.buffer.Commit(3);  // the bytes after the first three are not part of the text
  b.buffer.Append("x");
  // The room never reaches the end of the batch: what fits is one byte less than is left.
  const std::size_t left = Batch - 6;
  EXPECT_EQ(b.buffer.Room(left), nullptr);
  room = b.buffer.Room(left - 1);
  ASSERT_NE(room, nullptr);
  std::memset(room, 'y', left - 1);
  b.buffer.Commit(left - 1);
  EXPECT_EQ(b.Disk(), "");  // nothing handed over yet
  b.buffer.Append("zz");
  EXPECT_EQ(b.Disk().size(), Batch);
  b.buffer.Close();
  EXPECT_EQ(b.Disk(), "abcdex" + std::string(left - 1, 'y') + "zz");

  PendingIoResult pending;
  ReportBuffer unopened(pending);
  EXPECT_EQ(unopened.Room(1), nullptr);
}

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
      if (buffer.size() == Block) {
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
TEST(ReportBuffer, RefusedLargeWritesKeepWhatTheSmallBufferWould) {
  std::vector<std::string> statements;
  std::string full;
  for (int i = 0; full.size() < 2 * Batch + 5000; ++i) {
    statements.push_back(std::string(static_cast<std::size_t>(60 + i % 67), 'a' + i % 26));
    full += statements.back();
  }
  for (const std::size_t wholeFailureAbove : {std::size_t{128}, std::size_t{4096}}) {
    for (const std::size_t free :
         {std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{128}, std::size_t{129},
          std::size_t{599040}, std::size_t{599041}, Batch - 1, Batch, Batch + 130, 2 * Batch + 4000,
          full.size() - 1, full.size()}) {
      SCOPED_TRACE(testing::Message()
                   << "free " << free << ", whole failure above " << wholeFailureAbove);
      Buffered b;
      b.files.WriteFailsAfter = free;
      b.files.WholeFailureAbove = wholeFailureAbove;
      bool failed = false;
      for (const std::string& statement : statements) {
        b.buffer.Append(statement);
        if ((failed = b.pending.Error.Failed())) break;
      }
      if (!failed) b.buffer.Close();
      EXPECT_EQ(b.pending.Error,
                failed || free < full.size() ? FileResult::System(28) : FileSuccess);
      MemoryFileSystem plain;
      plain.WriteFailsAfter = free;
      plain.WholeFailureAbove = wholeFailureAbove;
      const std::string expected = PlainBufferReport(plain, statements);
      EXPECT_EQ(b.Disk().size(), expected.size());
      EXPECT_TRUE(b.Disk() == expected);
      EXPECT_EQ(b.Disk(), full.substr(0, b.Disk().size()));
      EXPECT_EQ(b.Disk().size(), std::min(free, full.size()));
    }
  }
}

// A write that fails whole is handed over again in halves of whole blocks, a piece that is
// stored followed by one of the same length, until a single block fails; with 1000 bytes free
// for a 1 MiB batch: 1 MiB, 512 KiB, ..., 1024 fail; 512 is stored and 512 fails; 256 is
// stored and 256 fails; 128 is stored, and 128 stores the last 104 bytes and fails.
TEST(ReportBuffer, RefusedWriteIsHalvedDownToABlock) {
  Buffered b;
  b.files.WriteFailsAfter = 1000;
  b.files.WholeFailureAbove = 128;
  b.buffer.Append(std::string(Batch, 'h'));
  EXPECT_EQ(b.pending.Error, FileResult::System(28));
  std::vector<std::size_t> expected;
  for (std::size_t size = Batch; size >= 1024; size /= 2) expected.push_back(size);
  for (const std::size_t size : {512, 512, 256, 256, 128, 128}) expected.push_back(size);
  EXPECT_EQ(b.files.WriteCalls, expected);
  EXPECT_EQ(b.Disk(), std::string(1000, 'h'));
}

}  // namespace
}  // namespace ordplan
