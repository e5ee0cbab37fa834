#include "memory_file_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ordplan {
namespace {

// A write stores what fits before the limit and returns that short count; one that finds no
// room fails, as does one longer than WholeFailureAbove that does not fit, storing nothing;
// with PartialStoreFails the one that stores part fails too. The limit counts down across
// write calls.
TEST(MemoryFileSystem, WritesStopWhereTheInjectedFailureSays) {
  struct Case {
    const char* name;
    std::size_t failsAfter;
    std::size_t wholeFailureAbove;
    bool partialStoreFails;
    std::vector<std::size_t> writes;
    std::vector<std::size_t> stored;
    std::vector<bool> failed;
    std::size_t content;
  };
  const Case cases[] = {
      {"all fit", 300, SIZE_MAX, false, {128, 172}, {128, 172}, {false, false}, 300},
      {"the second stores part",
       200,
       SIZE_MAX,
       false,
       {128, 128, 128},
       {128, 72, 0},
       {false, false, true},
       200},
      {"the second stores part and fails",
       200,
       SIZE_MAX,
       true,
       {128, 128, 128},
       {128, 72, 0},
       {false, true, true},
       200},
      {"a large write fails whole",
       200,
       128,
       false,
       {201, 128, 128},
       {0, 128, 72},
       {true, false, false},
       200},
      {"a large write that fits", 200, 128, false, {200}, {200}, {false}, 200},
      {"nothing fits", 0, SIZE_MAX, false, {5}, {0}, {true}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.Files[u"ordplan.prn"] = "earlier";
    std::unique_ptr<OsFile> file;
    ASSERT_FALSE(files.CreateForWriting(u"ordplan.prn", file).Failed());
    files.WriteFailsAfter = c.failsAfter;
    files.WriteError = FileResult::NoRoom(27);
    files.WholeFailureAbove = c.wholeFailureAbove;
    files.PartialStoreFails = c.partialStoreFails;
    const std::string text(1000, 'x');
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      SCOPED_TRACE(i);
      std::size_t stored = 99;
      const FileResult result = file->Write(text.data(), c.writes[i], stored);
      EXPECT_EQ(stored, c.stored[i]);
      EXPECT_EQ(result, c.failed[i] ? FileResult::NoRoom(27) : FileSuccess);
    }
    EXPECT_EQ(files.Files[u"ordplan.prn"], std::string(c.content, 'x'));
    EXPECT_EQ(files.WriteCalls, c.writes);
    EXPECT_EQ(files.WriteStored, c.stored);
  }
}

// The injected answer replaces that of one call only, whatever the disk would have answered.
TEST(MemoryFileSystem, OneWriteCallAnsweredAsInjected) {
  struct Case {
    const char* name;
    MemoryFileSystem::Answer answer;
    std::optional<std::size_t> failsAfter;
    std::vector<std::size_t> stored;
    FileResult result;
  };
  const FileResult eio = FileResult::System(5);
  const Case cases[] = {
      {"a failure", MemoryFileSystem::Answer::Failure, std::nullopt, {100, 0, 100}, eio},
      {"nothing stored",
       MemoryFileSystem::Answer::NothingStored,
       std::nullopt,
       {100, 0, 100},
       FileSuccess},
      {"a short count",
       MemoryFileSystem::Answer::ShortCount,
       std::nullopt,
       {100, 50, 100},
       FileSuccess},
      {"a short count of what fits",
       MemoryFileSystem::Answer::ShortCount,
       150,
       {100, 25, 25},
       FileSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    std::unique_ptr<OsFile> file;
    ASSERT_FALSE(files.CreateForWriting(u"ordplan.prn", file).Failed());
    files.WriteFailsAfter = c.failsAfter;
    files.InjectedCall = 1;
    files.InjectedAnswer = c.answer;
    files.InjectedError = eio;
    const std::string text(100, 'y');
    std::vector<FileResult> results;
    for (int i = 0; i < 3; ++i) {
      std::size_t stored = 99;
      results.push_back(file->Write(text.data(), text.size(), stored));
      EXPECT_EQ(stored, files.WriteStored.back());
    }
    EXPECT_EQ(files.WriteStored, c.stored);
    EXPECT_EQ(results[0], FileSuccess);
    EXPECT_EQ(results[1], c.result);
    EXPECT_EQ(results[2], FileSuccess);
    EXPECT_EQ(files.Files[u"ordplan.prn"].size(), c.stored[0] + c.stored[1] + c.stored[2]);
  }
}

TEST(MemoryFileSystem, CreateAndOpenFailures) {
  MemoryFileSystem files;
  files.Files[u"ordplan.prn"] = "earlier";
  std::unique_ptr<OsFile> file;
  EXPECT_EQ(files.OpenForReading(u"ordplan.txt", file), ErrorFileNotFound);
  files.CreateError = ErrorAccessDenied;
  EXPECT_EQ(files.CreateForWriting(u"ordplan.prn", file), ErrorAccessDenied);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(files.Files[u"ordplan.prn"], "earlier");
  files.OpenError = ErrorTooManyOpenFiles;
  EXPECT_EQ(files.OpenForReading(u"ordplan.prn", file), ErrorTooManyOpenFiles);
  files.OpenError = FileSuccess;
  files.ReadError = FileResult::System(5);
  ASSERT_EQ(files.OpenForReading(u"ordplan.prn", file), FileSuccess);
  char buffer[8];
  std::size_t got = 99;
  EXPECT_EQ(file->Read(buffer, sizeof buffer, got), FileResult::System(5));
  EXPECT_EQ(got, 0u);
}

}  // namespace
}  // namespace ordplan
