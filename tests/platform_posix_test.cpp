#include "platform_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "failure.h"
#include "platform.h"

namespace ordplan {
namespace {

namespace fs = std::filesystem;

// A fresh directory, made the current one while the test runs.
class InDirectory {
 public:
  InDirectory() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "ordplan-posix-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    fs::current_path(path_);
  }
  ~InDirectory() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

 private:
  fs::path previous_;
  fs::path path_;
};

TEST(PosixFiles, ErrorNumbers) {
  InDirectory here;
  SystemServices system = OpenSystemServices();
  std::unique_ptr<OsFile> file;
  EXPECT_EQ(system.Files->OpenForReading(u"missing.txt", file), ErrorFileNotFound);
  fs::create_directory("directory");
  EXPECT_EQ(system.Files->OpenForReading(u"directory", file), ErrorAccessDenied);
  EXPECT_EQ(system.Files->CreateForWriting(u"directory", file), ErrorAccessDenied);
  EXPECT_EQ(system.Files->CreateForWriting(u"no/such/dir.prn", file), ErrorFileNotFound);
  EXPECT_EQ(file, nullptr);
}

TEST(PosixFiles, TooManyOpenFiles) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' own checks need descriptors of their own";
#endif
  InDirectory here;
  SystemServices system = OpenSystemServices();
  std::ofstream("in.txt") << "1\n";
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // No descriptor above the ones already open is left.
  const rlimit none{static_cast<rlim_t>(::dup(0)), saved.rlim_max};
  ::close(static_cast<int>(none.rlim_cur));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  std::unique_ptr<OsFile> file;
  const FileResult create = system.Files->CreateForWriting(u"out.prn", file);
  const FileResult open = system.Files->OpenForReading(u"in.txt", file);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(create, ErrorTooManyOpenFiles);
  EXPECT_EQ(open, ErrorTooManyOpenFiles);
}

TEST(PosixFiles, ReportIsEmptiedOnlyOnceItMayBeWritten) {
  InDirectory here;
  SystemServices system = OpenSystemServices();
  std::ofstream("old.prn") << "an earlier report";
  std::unique_ptr<OsFile> file;
  ASSERT_EQ(system.Files->CreateForWriting(u"old.prn", file), FileSuccess);
  EXPECT_EQ(fs::file_size("old.prn"), 0u);
  // A second create while the first holds the file fails and leaves it as it is.
  std::size_t stored = 0;
  ASSERT_EQ(file->Write("kept", 4, stored), FileSuccess);
  EXPECT_EQ(stored, 4u);
  std::unique_ptr<OsFile> second;
  EXPECT_EQ(system.Files->CreateForWriting(u"old.prn", second), FileResult::System(EWOULDBLOCK));
  EXPECT_EQ(fs::file_size("old.prn"), 4u);
  EXPECT_EQ(file->Close(), FileSuccess);
}

// Write calls as a fake system answers them, in turn: a count taken, or -1 with an errno.
struct WriteAnswers {
  static inline std::vector<std::pair<ssize_t, int>> answers;
  static inline std::size_t next = 0;
  static ssize_t Write(int, const void*, std::size_t size) {
    if (next == answers.size()) return static_cast<ssize_t>(size);
    const auto [result, error] = answers[next++];
    errno = error;
    return result;
  }
};

TEST(PosixFiles, WriteContinuesAfterPartsAndStopsAtACallThatStoresNothing) {
  struct Case {
    const char* name;
    std::vector<std::pair<ssize_t, int>> answers;
    FileResult result;
    std::size_t stored;
  };
  const Case cases[] = {
      {"all at once", {}, FileSuccess, 1000},
      {"in parts, one interrupted", {{300, 0}, {-1, EINTR}, {200, 0}}, FileSuccess, 1000},
      {"nothing stored, no error", {{0, 0}}, FileResult::System(EIO), 0},
      {"a part, then nothing", {{384, 0}, {0, 0}}, FileResult::System(EIO), 384},
      {"a part, then the disk is full", {{128, 0}, {-1, ENOSPC}}, FileResult::System(ENOSPC), 128},
      {"EIO is no denied access", {{-1, EIO}}, FileResult::System(EIO), 0},
      {"EACCES is", {{-1, EACCES}}, ErrorAccessDenied, 0},
  };
  const std::string data(1000, 'd');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAnswers::answers = c.answers;
    WriteAnswers::next = 0;
    std::size_t stored = 12345;
    EXPECT_EQ(WriteAll(WriteAnswers::Write, 99, data.data(), data.size(), stored), c.result);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(WriteAnswers::next, c.answers.size());  // no call after the failing one
  }
}

// A real EIO: a pseudo-terminal whose other side has closed fails writes with EIO, and a
// process's own memory at address 0 fails reads with it. Neither is denied access (5).
TEST(PosixFiles, RealInputOutputErrorsKeepTheirNumber) {
  InDirectory here;
  SystemServices system = OpenSystemServices();
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  fs::create_symlink(::ptsname(master), "terminal.prn");
  std::unique_ptr<OsFile> report;
  ASSERT_EQ(system.Files->CreateForWriting(u"terminal.prn", report), FileSuccess);
  ::close(master);
  std::size_t stored = 0;
  EXPECT_EQ(report->Write("text", 4, stored), FileResult::System(EIO));
  EXPECT_EQ(IoErrorMessage(report->Write("text", 4, stored)), "I/O error 5");

  fs::create_symlink("/proc/self/mem", "memory.txt");
  std::unique_ptr<OsFile> input;
  ASSERT_EQ(system.Files->OpenForReading(u"memory.txt", input), FileSuccess);
  char buffer[16];
  std::size_t got = 0;
  EXPECT_EQ(input->Read(buffer, sizeof buffer, got), FileResult::System(EIO));
}

}  // namespace
}  // namespace ordplan
