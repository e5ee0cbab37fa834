#include "report_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "memory_file_system.h"
#include "run_properties.h"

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
// batch's, the close's or the whole blocks that a failure elsewhere hands over. So does one
// that also loses a block of room to each refused write (ext4 without delayed allocation),
// where it says how much room it has.
TEST(ReportBuffer, RefusedLargeWritesKeepWhatTheSmallBufferWould) {
  std::vector<std::string> statements;
  std::string full;
  for (int i = 0; full.size() < 2 * Batch + 5000; ++i) {
    statements.push_back(std::string(static_cast<std::size_t>(60 + i % 67), 'a' + i % 26));
    full += statements.back();
  }
  struct Disk {
    std::size_t wholeFailureAbove;
    std::size_t refusalCost;
    bool reportsRoom;
  };
  for (const Disk disk :
       {Disk{128, 0, false}, Disk{4096, 0, false}, Disk{128, 4096, true}, Disk{4096, 4096, true}}) {
    for (const std::size_t free :
         {std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{128}, std::size_t{129},
          std::size_t{599040}, std::size_t{599041}, Batch - 1, Batch, Batch + 130, 2 * Batch - 1,
          2 * Batch, 2 * Batch + 1, 2 * Batch + 4000, full.size() - 1, full.size()}) {
      SCOPED_TRACE(testing::Message()
                   << "free " << free << ", whole failure above " << disk.wholeFailureAbove
                   << ", a refusal costs " << disk.refusalCost << ", room reported "
                   << disk.reportsRoom);
      Buffered b;
      b.files.WriteFailsAfter = free;
      b.files.WholeFailureAbove = disk.wholeFailureAbove;
      b.files.RefusalCost = disk.refusalCost;
      b.files.ReportsRoom = disk.reportsRoom;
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
      plain.WholeFailureAbove = disk.wholeFailureAbove;
      plain.RefusalCost = disk.refusalCost;
      const std::string expected = PlainBufferReport(plain, statements);
      EXPECT_EQ(b.Disk().size(), expected.size());
      EXPECT_TRUE(b.Disk() == expected);
      EXPECT_EQ(b.Disk(), full.substr(0, b.Disk().size()));
      EXPECT_EQ(b.Disk().size(), std::min(free, full.size()));
    }
  }
}

// A write refused for lack of room is followed by whole blocks until one fails; with 1000
// bytes free for a 1 MiB batch: the batch fails whole, seven blocks are stored, the eighth
// stores 104 bytes (a short count), and the rest of that block fails, which ends the run.
// The run goes on in blocks: its later writes, at the close too, are blocks as well.
TEST(ReportBuffer, RefusedWriteGoesOnInBlocks) {
  Buffered b;
  b.files.WriteFailsAfter = 1000;
  b.files.WholeFailureAbove = 128;
  b.buffer.Append(std::string(Batch, 'h'));
  EXPECT_EQ(b.pending.Error, FileResult::System(28));
  std::vector<std::size_t> expected = {Batch};
  expected.insert(expected.end(), 8, Block);
  expected.push_back(24);
  EXPECT_EQ(b.files.WriteCalls, expected);
  EXPECT_EQ(b.Disk(), std::string(1000, 'h'));

  // Once refused, always in blocks: a disk that refuses the first batch and has room for all
  // the rest gets the rest, the close's 300 bytes too, in blocks.
  Buffered later;
  later.files.InjectedCall = 0;
  later.files.InjectedAnswer = MemoryFileSystem::Answer::Failure;
  later.files.InjectedError = FileResult::NoRoom(28);
  later.buffer.Append(std::string(2 * Batch + 300, 'l'));
  later.buffer.Close();
  EXPECT_FALSE(later.pending.Error.Failed());
  EXPECT_FALSE(later.buffer.IsOpen());
  EXPECT_EQ(later.Disk(), std::string(2 * Batch + 300, 'l'));
  expected = {Batch};
  expected.insert(expected.end(), 2 * Batch / Block + 2, Block);
  expected.push_back(300 - 2 * Block);
  EXPECT_EQ(later.files.WriteCalls, expected);
}

// The file system is asked for its room once, and again only once the large writes since have
// used up what it said beyond the margin: one without figures, or a roomy one, is asked once a
// run, and every batch goes whole. Of a batch that the room may not hold, the whole blocks
// that the room less the margin holds go in one write and the rest in blocks, and the next
// batch is asked about again: a disk that has gained room meanwhile takes it whole.
TEST(ReportBuffer, RoomIsAskedForRarelyAndBatchByBatch) {
  constexpr std::size_t Margin = ReportBuffer::RoomMargin;
  const std::vector<std::size_t> marginInBlocks(Margin / Block, Block);
  const auto calls = [](std::initializer_list<std::vector<std::size_t>> parts) {
    std::vector<std::size_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    bool reportsRoom;
    std::optional<std::size_t> room;
    std::size_t queries;
    std::vector<std::size_t> writeCalls;
    std::size_t kept;
  };
  const Case cases[] = {
      {"no figures", false, std::nullopt, 1, {Batch, Batch, Batch, Batch, Batch}, 5 * Batch},
      {"a roomy disk", true, 1000 * Batch, 1, {Batch, Batch, Batch, Batch, Batch}, 5 * Batch},
      // Asked at the first batch (room for nearly three more), the fourth and the fifth.
      {"room for four batches", true, 4 * Batch, 3,
       calls({{Batch, Batch, Batch, Batch - Margin}, marginInBlocks, {Block}}), 4 * Batch},
      // All in blocks; the last stores 127 bytes, and its last byte fails.
      {"room for less than the margin", true, Margin - 1, 1,
       calls({std::vector<std::size_t>((Margin - 1) / Block, Block), {Block, 1}}), Margin - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffered b;
    b.files.ReportsRoom = c.reportsRoom;
    b.files.WriteFailsAfter = c.room;
    b.files.WholeFailureAbove = Block;
    for (int i = 0; i < 5; ++i) b.buffer.Append(std::string(Batch, 'q'));
    EXPECT_EQ(b.files.RoomQueries, c.queries);
    EXPECT_EQ(b.files.WriteCalls, c.writeCalls);
    EXPECT_EQ(b.Disk().size(), c.kept);
  }

  Buffered gaining;
  gaining.files.ReportsRoom = true;
  gaining.files.WriteFailsAfter = Batch + 500;  // the margin less 500 bytes short of the batch
  gaining.buffer.Append(std::string(Batch, 'g'));
  gaining.files.WriteFailsAfter = 100 * Batch;  // another file deleted
  gaining.buffer.Append(std::string(Batch, 'g'));
  gaining.buffer.Close();
  EXPECT_FALSE(gaining.pending.Error.Failed());
  const std::size_t sure = Batch + 500 - Margin - (Batch + 500 - Margin) % Block;
  EXPECT_EQ(gaining.files.WriteCalls,
            calls({{sure}, std::vector<std::size_t>((Batch - sure) / Block, Block), {Batch}}));
  EXPECT_EQ(gaining.Disk(), std::string(2 * Batch, 'g'));
}

// Every answer a write call may give, at every write call of a handing over: an interruption
// and a short count change nothing; a failure (EIO) or a call that stores nothing ends the run
// with its number (at a close or a batch), and the file keeps exactly the bytes stored before
// it.
TEST(ReportBuffer, SingleAnswersAtEveryWriteCall) {
  struct Scenario {
    const char* name;
    std::size_t text;                 // bytes appended
    bool abandon;                     // a failure of the run ends it, else it is closed
    std::optional<std::size_t> free;  // the disk's room
    std::size_t wholeFailureAbove;    // larger writes that do not fit fail whole
  };
  const Scenario scenarios[] = {
      {"a disk with room", 2 * Batch + 1000, false, std::nullopt, SIZE_MAX},
      {"a disk that fills up", 2 * Batch + 1000, false, Batch + 1000, SIZE_MAX},
      {"a disk that refuses the large write", 2 * Batch + 1000, false, Batch + 1000, 128},
      {"a failure of the run", Batch + 300, true, std::nullopt, SIZE_MAX},
      {"a failure of the run on a full disk", Batch + 300, true, Batch + 200, 128},
  };
  struct Kind {
    const char* name;
    MemoryFileSystem::Answer answer;
    FileResult error;
    bool changesNothing;
  };
  const Kind kinds[] = {
      {"EINTR", MemoryFileSystem::Answer::Failure, FileResult::Interrupted(4), true},
      {"a short count", MemoryFileSystem::Answer::ShortCount, {}, true},
      {"EIO", MemoryFileSystem::Answer::Failure, FileResult::System(5), false},
      {"nothing stored", MemoryFileSystem::Answer::NothingStored, {}, false},
  };
  std::string text;
  for (std::size_t i = 0; text.size() < 2 * Batch + 1000; ++i)
    text += static_cast<char>('a' + i % 26);
  const auto handOver = [&](const Scenario& s, Buffered& b) {
    b.files.WriteFailsAfter = s.free;
    b.files.WholeFailureAbove = s.wholeFailureAbove;
    b.buffer.Append(std::string_view(text).substr(0, s.text));
    if (!b.pending.Error.Failed()) s.abandon ? b.buffer.Abandon() : b.buffer.Close();
  };
  for (const Scenario& s : scenarios) {
    Buffered plain;
    handOver(s, plain);
    const std::size_t calls = plain.files.WriteCalls.size();
    ASSERT_GT(calls, 1u) << s.name;
    for (const Kind& kind : kinds) {
      for (std::size_t call = 0; call < calls; ++call) {
        SCOPED_TRACE(testing::Message() << s.name << ", " << kind.name << " at call " << call);
        // A short count needs a call that stores at least two bytes.
        if (kind.answer == MemoryFileSystem::Answer::ShortCount &&
            plain.files.WriteStored[call] < 2) {
          continue;
        }
        Buffered b;
        b.files.InjectedCall = call;
        b.files.InjectedAnswer = kind.answer;
        b.files.InjectedError = kind.error;
        handOver(s, b);
        ASSERT_GT(b.files.WriteCalls.size(), call);
        if (kind.changesNothing) {
          EXPECT_EQ(b.pending.Error, plain.pending.Error);
          EXPECT_TRUE(b.Disk() == plain.Disk());
        } else {
          // Abandon records nothing: the run's own failure is the one reported.
          const IoError error = kind.error.Failed() ? kind.error : NothingStoredError();
          EXPECT_EQ(b.pending.Error, s.abandon && call > 0 ? IoError() : error);
          std::size_t before = 0;
          for (std::size_t i = 0; i < call; ++i) before += plain.files.WriteStored[i];
          EXPECT_EQ(b.Disk().size(), before);
          EXPECT_TRUE(b.Disk() == text.substr(0, before));
          EXPECT_EQ(b.files.WriteCalls.size(), call + 1);  // nothing is tried again
        }
      }
    }
  }
}

// What a writer of 128-byte blocks keeps of `report` on `files`: one write call a block,
// whatever count it returns, up to the first call that fails.
std::string BlockWriterReport(MemoryFileSystem& files, const std::string& report) {
  std::unique_ptr<OsFile> file;
  EXPECT_EQ(files.CreateForWriting(u"blocks.prn", file), FileSuccess);
  for (std::size_t at = 0; at < report.size(); at += Block) {
    std::size_t stored = 0;
    if (file->Write(report.data() + at, std::min(Block, report.size() - at), stored).Failed()) {
      break;
    }
  }
  return files.Files[u"blocks.prn"];
}

// Whole runs of three jobs (the golden report three_jobs.prn) on a disk with every room from
// none to the report's length: a disk that stores what fits, one that refuses a large write
// whole, and one whose call that stores part fails in the same call. The report keeps what the
// 128-byte writer keeps on the same disk, and the run fails for lack of room exactly when the
// report does not fit.
TEST(ReportBuffer, ThreeJobRunsOnDisksOfEveryRoom) {
  std::ifstream in(std::string(ORDPLAN_RUNS_DIR) + "/three_jobs.prn", std::ios::binary);
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(golden.size(), 2351u);
  struct Disk {
    const char* name;
    bool largeWritesFailWhole;
    bool partialStoreFails;
  };
  static_assert(DiskBlockSize == Block);
  for (const Disk disk :
       {Disk{"stores what fits", false, false}, Disk{"refuses a large write whole", true, false},
        Disk{"fails where it stores part", false, true}}) {
    for (std::size_t free = 0; free <= golden.size(); ++free) {
      SCOPED_TRACE(testing::Message() << disk.name << ", room " << free);
      FuzzCase run;
      run.Input = "3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n";
      run.WriteFailsAfter = free;
      run.LargeWritesFailWhole = disk.largeWritesFailWhole;
      run.PartialStoreFails = disk.partialStoreFails;
      const RunOutcome outcome = RunInMemory(run);
      const std::string& message = outcome.Message;
      MemoryFileSystem blocks;
      blocks.WriteFailsAfter = free;
      if (disk.largeWritesFailWhole) blocks.WholeFailureAbove = DiskBlockSize;
      blocks.PartialStoreFails = disk.partialStoreFails;
      const std::string expected = BlockWriterReport(blocks, golden);
      EXPECT_EQ(message, free < golden.size() ? "I/O error 28" : "");
      ASSERT_EQ(outcome.Report.size(), expected.size());
      ASSERT_TRUE(outcome.Report == expected);
    }
  }
}

}  // namespace
}  // namespace ordplan
