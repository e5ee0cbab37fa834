#include "platform_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
#ifdef ORDPLAN_SANITIZED_BUILD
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
  EXPECT_EQ(system.Files->CreateForWriting(u"old.prn", second), FileResult::Locked(EWOULDBLOCK));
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

// One call, whatever it answers: its count, or its errno by kind, an interruption and a lack
// of room told apart from every other failure, each with its number.
TEST(PosixFiles, WriteMakesOneCallAndSaysWhatItAnswered) {
  struct Case {
    const char* name;
    std::pair<ssize_t, int> answer;
    FileResult result;
    std::size_t stored;
  };
  const Case cases[] = {
      {"all at once", {1000, 0}, FileSuccess, 1000},
      {"a short count", {300, 0}, FileSuccess, 300},
      {"nothing stored, no error", {0, 0}, FileSuccess, 0},
      {"interrupted", {-1, EINTR}, FileResult::Interrupted(4), 0},
      {"the disk is full", {-1, ENOSPC}, FileResult::NoRoom(28), 0},
      {"the file-size limit", {-1, EFBIG}, FileResult::NoRoom(27), 0},
      {"a disk quota", {-1, EDQUOT}, FileResult::NoRoom(EDQUOT), 0},
      {"EIO is no denied access", {-1, EIO}, FileResult::System(5), 0},
      {"EAGAIN", {-1, EAGAIN}, FileResult::System(EAGAIN), 0},
      {"EACCES is", {-1, EACCES}, ErrorAccessDenied, 0},
  };
  const std::string data(1000, 'd');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAnswers::answers = {c.answer};
    WriteAnswers::next = 0;
    std::size_t stored = 12345;
    EXPECT_EQ(WriteOnce(WriteAnswers::Write, 99, data.data(), data.size(), stored), c.result);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(WriteAnswers::next, 1u);
  }
  EXPECT_EQ(NothingStoredError(), FileResult::System(EIO));
  EXPECT_EQ(IoErrorMessage(FileResult::NoRoom(28)), "I/O error 28");
  EXPECT_EQ(IoErrorMessage(FileResult::Interrupted(4)), "I/O error 4");
}

// The real lacks of room: a full device, and the file-size limit (whose signal the process
// ignores once it is set up, as main sets it up).
TEST(PosixFiles, RealLacksOfRoom) {
  SetUpProcess(nullptr);
  InDirectory here;
  SystemServices system = OpenSystemServices();
  if (fs::exists("/dev/full")) {
    fs::create_symlink("/dev/full", "full.prn");
    std::unique_ptr<OsFile> full;
    ASSERT_EQ(system.Files->CreateForWriting(u"full.prn", full), FileSuccess);
    std::size_t stored = 99;
    EXPECT_EQ(full->Write("text", 4, stored), FileResult::NoRoom(ENOSPC));
    EXPECT_EQ(stored, 0u);
  }
  std::unique_ptr<OsFile> limited;
  ASSERT_EQ(system.Files->CreateForWriting(u"limited.prn", limited), FileSuccess);
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit limit{300, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string text(1000, 't');
  std::size_t first = 0, second = 99;
  const FileResult shortCount = limited->Write(text.data(), text.size(), first);
  const FileResult beyond = limited->Write(text.data(), text.size(), second);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(shortCount, FileSuccess);
  EXPECT_EQ(first, 300u);
  EXPECT_EQ(beyond, FileResult::NoRoom(EFBIG));
  EXPECT_EQ(second, 0u);
}

// A real EIO: a pseudo-terminal whose other side has closed fails writes with EIO, which is
// not denied access (5). (platform_linux_test.cpp: a read that fails with it.)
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
  EXPECT_EQ(stored, 0u);
  EXPECT_EQ(IoErrorMessage(report->Write("text", 4, stored)), "I/O error 5");
}

// The executable's name as SetUpProcess takes it: the file that the system's link names (here
// links of the test's own), without the " (deleted)" the system adds to a file that is gone;
// where there is no such link (no /proc), the file name the program was started by (argv[0]).
TEST(PosixProcess, ExecutableNameAtStart) {
  InDirectory here;
  std::ofstream("kept (deleted)") << "a file really named so";
  const std::string kept = (fs::current_path() / "kept (deleted)").string();
  fs::create_symlink("/usr/local/bin/ordplan-copy", "installed");
  fs::create_symlink("/tmp/no/such/dir/gone (deleted)", "deleted");
  fs::create_symlink(kept, "really named so");
  fs::create_symlink("/usr/bin/", "directory");
  struct Case {
    const char* link;
    const char* invokedAs;
    const char* name;
  };
  const Case cases[] = {
      {"installed", "/bin/elsewhere", "ordplan-copy"},
      {"deleted", nullptr, "gone"},
      {"really named so", nullptr, "kept (deleted)"},
      {"no such link", "/usr/local/bin/plan-2", "plan-2"},
      {"no such link", "plan-3", "plan-3"},
      {"no such link", "./relative/plan-4", "plan-4"},
      {"no such link", nullptr, "ordplan"},
      {"no such link", "", "ordplan"},
      {"no such link", "ends/with/", "ordplan"},
      {"directory", "plan-5", "ordplan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.link << ", " << (c.invokedAs ? c.invokedAs : "nullptr"));
    char name[ExecutableNameRoom];
    EXPECT_EQ(std::string(name, ExecutableNameAtStart(c.link, c.invokedAs, name)), c.name);
  }
  char cut[5];
  EXPECT_EQ(std::string(cut, ExecutableNameAtStart("installed", nullptr, cut)), "ordpl");
}

// A regular file is read through windows of a memory mapping, views ending where the file
// does; where another program shortens it meanwhile, reading the lost part of a view under
// WithMappedMemory is left at the loss, without a signal, and the process goes on.
TEST(PosixFiles, MappedReading) {
  InDirectory dir;
  std::string content(3 << 20, 'x');
  for (std::size_t i = 0; i < content.size(); i += 4096)
    content[i] = static_cast<char>('a' + i / 4096 % 26);
  std::ofstream("big.prn", std::ios::binary) << content;
  SystemServices system = OpenSystemServices();
  std::unique_ptr<OsFile> file;
  ASSERT_EQ(system.Files->OpenForReading(u"big.prn", file), FileSuccess);
  std::string_view view;
  ASSERT_TRUE(file->MapForReading(0, 100, view));
  EXPECT_EQ(view, content.substr(0, 100));
  ASSERT_TRUE(file->MapForReading(content.size() - 50, 100, view));
  EXPECT_EQ(view, content.substr(content.size() - 50));
  ASSERT_TRUE(file->MapForReading(content.size(), 100, view));
  EXPECT_TRUE(view.empty());
  ASSERT_TRUE(file->MapForReading(1 << 20, 1 << 20, view));
  EXPECT_EQ(view, content.substr(1 << 20, 1 << 20));

  struct Copy {
    std::string_view From;
    std::string To;
  } copy{view, std::string(view.size(), '-')};
  const auto copyAll = [](void* context) {
    auto* c = static_cast<Copy*>(context);
    std::memcpy(c->To.data(), c->From.data(), c->From.size());
  };
  EXPECT_TRUE(WithMappedMemory(copyAll, &copy));
  EXPECT_EQ(copy.To, content.substr(1 << 20, 1 << 20));
  // Another program shortens the file to 1.5 MiB: half the view is lost.
  ASSERT_EQ(::truncate("big.prn", 3 << 19), 0);
  EXPECT_FALSE(WithMappedMemory(copyAll, &copy));
  // And again: each loss is caught anew.
  EXPECT_FALSE(WithMappedMemory(copyAll, &copy));

  // A device is no file to map: it is read.
  std::unique_ptr<OsFile> device;
  ASSERT_EQ(system.Files->OpenForReading(u"/dev/null", device), FileSuccess);
  EXPECT_FALSE(device->MapForReading(0, 10, view));
}

}  // namespace
}  // namespace ordplan
