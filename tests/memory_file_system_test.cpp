#include "memory_file_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace ordplan {
namespace {

// A write stores what fits before the limit and fails; one longer than WholeFailureAbove
// that does not fit stores nothing. The limit counts down across write calls.
TEST(MemoryFileSystem, WritesStopWhereTheInjectedFailureSays) {
  struct Case {
    const char* name;
    std::size_t failsAfter;
    std::size_t wholeFailureAbove;
    std::vector<std::size_t> writes;
    std::vector<std::size_t> stored;
    std::size_t content;
  };
  const Case cases[] = {
      {"all fit", 300, SIZE_MAX, {128, 172}, {128, 172}, 300},
      {"the second stores part", 200, SIZE_MAX, {128, 128, 128}, {128, 72, 0}, 200},
      {"a large write fails whole", 200, 128, {201, 128, 128}, {0, 128, 72}, 200},
      {"a large write that fits", 200, 128, {200}, {200}, 200},
      {"nothing fits", 0, SIZE_MAX, {5}, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.Files[u"ordplan.prn"] = "earlier";
    std::unique_ptr<OsFile> file;
    ASSERT_FALSE(files.CreateForWriting(u"ordplan.prn", file).Failed());
    files.WriteFailsAfter = c.failsAfter;
    files.WriteError = FileResult::System(27);
    files.WholeFailureAbove = c.wholeFailureAbove;
    const std::string text(1000, 'x');
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      std::size_t stored = 99;
      const FileResult result = file->Write(text.data(), c.writes[i], stored);
      EXPECT_EQ(stored, c.stored[i]);
      EXPECT_EQ(result, stored == c.writes[i] ? FileSuccess : FileResult::System(27));
    }
    EXPECT_EQ(files.Files[u"ordplan.prn"], std::string(c.content, 'x'));
    EXPECT_EQ(files.WriteCalls, c.writes);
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
