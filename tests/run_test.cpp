// Whole runs of the built executable, each in a fresh temporary directory.
//
// Usage: ordplan_run_tests EXECUTABLE [WRAPPER...]; a wrapper such as wine is put in front of
// the executable. Reports are compared byte for byte with the files in tests/runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "whole_run.h"

namespace {

namespace fs = std::filesystem;
using whole_run::Outcome;
using whole_run::ReadFile;
using whole_run::Runs;
using whole_run::WriteFile;

std::vector<std::string> Command;  // the wrapper, then the executable

std::string ModuleName() { return fs::path(Command.back()).filename().string(); }

// The standard-error message of a failure of `kind` with `message`, the location masked.
std::string FailureMessage(const std::string& kind, const std::string& message) {
  return whole_run::FailureMessage(ModuleName(), kind, message);
}

// A fresh directory in which to run the program once.
class RunDirectory : public whole_run::RunDirectory {
 public:
  RunDirectory() : whole_run::RunDirectory("ordplan-run-") {}

  // Runs the program here; `fileSizeLimit` limits the size of the files it writes.
  Outcome Run(std::optional<rlim_t> fileSizeLimit = std::nullopt) const {
    return RunCommand(Command, -1, [fileSizeLimit] {
      if (fileSizeLimit) {
        const rlimit limit{*fileSizeLimit, *fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
    });
  }
};

// Inputs whose reports are kept in tests/runs as NAME.txt and NAME.prn.
TEST(WholeRun, GoldenReports) {
  for (const char* name : {"three_jobs", "one_job", "two_equal_labels", "negative_count",
                           "never_beats_initial_best", "equal_orders", "wide_fields"}) {
    SCOPED_TRACE(name);
    RunDirectory dir;
    fs::copy_file(Runs() / (std::string(name) + ".txt"), dir / "ordplan.txt");
    const Outcome outcome = dir.Run();
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(dir.Report(), ReadFile(Runs() / (std::string(name) + ".prn")));
  }
}

// An 8-job report (40,320 blocks, 26.7 MB) pinned by its digest: every processor and system
// the program is built for must write exactly these bytes. The jobs bring a critical ratio and
// roots that two roundings move, negative times and fields that widen.
TEST(WholeRun, EightJobsReportIsTheSameEverywhere) {
  ASSERT_EQ(whole_run::Sha256("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  RunDirectory dir;
  fs::copy_file(Runs() / "eight_jobs.txt", dir / "ordplan.txt");
  const Outcome outcome = dir.Run();
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.standardError, "");
  const std::string report = dir.Report();
  EXPECT_EQ(report.size(), 26681685u);
  EXPECT_EQ(whole_run::Sha256(report),
            "c1ba0b3e02438baf1786c1d21fdea330a2a4ef4e7e1374b9444acc332dcc9ab0");
}

// Files beyond 2 GiB, which a 32-bit program handles only with 64-bit file offsets (without
// them it fails at once with "I/O error 75", EOVERFLOW): an earlier report of 3 GiB is emptied
// and the report written, and an input of 3 GiB (the job list, then a tail that the run never
// reads) is read. Both are sparse, so they cost no disk.
TEST(WholeRun, FilesBeyondTwoGibibytes) {
  constexpr std::uintmax_t ThreeGibibytes = std::uintmax_t{3} << 30;
  const std::string golden = ReadFile(Runs() / "three_jobs.prn");
  for (const char* large : {"ordplan.prn", "ordplan.txt"}) {
    SCOPED_TRACE(large);
    RunDirectory dir;
    fs::copy_file(Runs() / "three_jobs.txt", dir / "ordplan.txt");
    WriteFile(dir / "ordplan.prn", "an earlier report\r\n");
    fs::resize_file(dir / large, ThreeGibibytes);
    const Outcome outcome = dir.Run();
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, "");
    const std::uintmax_t size = fs::file_size(dir / "ordplan.prn");
    EXPECT_EQ(size, golden.size());
    if (size == golden.size()) {  // never 3 GiB into memory
      EXPECT_EQ(dir.Report(), golden);
    }
  }
}

// The 10-job report, 2.87 GB, beyond 2 GiB, is the same everywhere too: pinned by its SHA-256,
// taken from the x86-64 build. A 32-bit program without 64-bit file offsets stops it at
// 2,147,483,647 bytes with "I/O error 27" (EFBIG). Run by the test large_runs, which the i686
// preset registers (ORDPLAN_LARGE_RUNS).
TEST(LargeRun, TenJobReportIsTheSameEverywhere) {
  RunDirectory dir;
  fs::copy_file(fs::path(ORDPLAN_BENCH_INPUTS_DIR) / "jobs10.txt", dir / "ordplan.txt");
  const Outcome outcome = dir.Run();
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.standardError, "");
  std::uintmax_t size = 0;
  EXPECT_EQ(whole_run::Sha256OfFile(dir / "ordplan.prn", size),
            "13d6b50d4f72858e2465b889c882a8b573de31431b29421b5946c4186e87a846");
  EXPECT_EQ(size, 2865641788u);
}

struct FailureCase {
  const char* name;
  std::string input;
  const char* kind;
  const char* message;
};

// Failures before any report text leave an empty report behind.
TEST(WholeRun, FailuresBeforeTheFirstBlock) {
  const FailureCase cases[] = {
      {"malformed count", "three\r\nA 1 2\r\n", "EInOutError", "Invalid numeric input"},
      {"sign alone", "-\r\nA 1 2\r\n", "EInOutError", "Invalid numeric input"},
      {"dollar alone", "$\r\n", "EInOutError", "Invalid numeric input"},
      {"0x alone", "0x\r\n", "EInOutError", "Invalid numeric input"},
      {"count with a comma", "3,\r\nA 1 2\r\n", "EInOutError", "Invalid numeric input"},
      {"processing time 0", "1\r\nA 0 5\r\n", "EZeroDivide", "Floating point division by zero"},
      {"processing time and due date 0", "1\r\nA 0 0\r\n", "EInvalidOp",
       "Invalid floating point operation"},
      {"malformed processing time", "1\r\nA 1x 2\r\n", "EInOutError", "Invalid numeric input"},
      {"count of 11", "11\r\nA 1 1\r\n", "ERangeError", "Job count 11 exceeds the maximum of 10"},
      {"count of 0", "0\r\n", "EInvalidOp", "Invalid floating point operation"},
      {"empty input", "", "EInvalidOp", "Invalid floating point operation"},
      {"missing job line", "2\r\nA 1 2\r\n", "EInvalidOp", "Invalid floating point operation"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    WriteFile(dir / "ordplan.txt", c.input);
    WriteFile(dir / "ordplan.prn", std::string(1000, 'o'));  // an earlier report is emptied
    const Outcome outcome = dir.Run();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, FailureMessage(c.kind, c.message));
    EXPECT_EQ(dir.Report(), "");
  }
}

TEST(WholeRun, MissingInput) {
  RunDirectory dir;
  const Outcome outcome = dir.Run();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "File not found"));
  EXPECT_TRUE(fs::exists(dir / "ordplan.prn"));
  EXPECT_EQ(dir.Report(), "");
}

TEST(WholeRun, DirectoryNamedLikeTheInput) {
  RunDirectory dir;
  fs::create_directory(dir / "ordplan.txt");
  const Outcome outcome = dir.Run();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "File access denied"));
  EXPECT_EQ(dir.Report(), "");
}

// A report that cannot be created leaves any existing one exactly as it was.
TEST(WholeRun, ReportThatCannotBeCreated) {
  {
    SCOPED_TRACE("read-only report");
    RunDirectory dir;
    WriteFile(dir / "ordplan.txt", ReadFile(Runs() / "three_jobs.txt"));
    WriteFile(dir / "ordplan.prn", "an earlier report\r\n");
    fs::permissions(dir / "ordplan.prn", fs::perms::owner_read | fs::perms::group_read);
    const Outcome outcome = dir.Run();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "File access denied"));
    EXPECT_EQ(dir.Report(), "an earlier report\r\n");
  }
  {
    SCOPED_TRACE("directory named like the report");
    RunDirectory dir;
    WriteFile(dir / "ordplan.txt", ReadFile(Runs() / "three_jobs.txt"));
    fs::create_directory(dir / "ordplan.prn");
    WriteFile(dir / "ordplan.prn" / "inside", "kept");
    const Outcome outcome = dir.Run();
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "File access denied"));
    EXPECT_TRUE(fs::is_directory(dir / "ordplan.prn"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "ordplan.prn"), {}), 1);
    EXPECT_EQ(ReadFile(dir / "ordplan.prn" / "inside"), "kept");
  }
}

// While another process holds the report, a run fails and changes nothing of it.
TEST(WholeRun, ReportLockedByAnotherProcess) {
  RunDirectory dir;
  WriteFile(dir / "ordplan.txt", ReadFile(Runs() / "three_jobs.txt"));
  WriteFile(dir / "ordplan.prn", "the other run's report\r\n");
  const int held = ::open((dir / "ordplan.prn").c_str(), O_WRONLY);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const Outcome outcome = dir.Run();
  ::close(held);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.standardError,
            FailureMessage("EInOutError", "I/O error " + std::to_string(EWOULDBLOCK)));
  EXPECT_EQ(dir.Report(), "the other run's report\r\n");
}

// The report of a full search over seven jobs: every block of the search takes
// 66 * N + 123 + d bytes, d the number of digits of its number.
TEST(WholeRun, SevenJobReportSize) {
  RunDirectory dir;
  WriteFile(dir / "ordplan.txt",
            "7\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\nD 5 9\r\nE 1 2\r\nF 6 30\r\nG 2 8\r\n");
  const Outcome outcome = dir.Run();
  ASSERT_EQ(outcome.exitCode, 0);
  const std::uintmax_t n = 7;
  std::uintmax_t expected = (n + 19) + 66 + n * 65 + 51;  // the block of the given order
  for (std::uintmax_t k = 1; k <= 5040; ++k) expected += 66 * n + 123 + std::to_string(k).size();
  const std::string report = dir.Report();
  const std::size_t summary = report.rfind(" Min. zpozdeni:");
  EXPECT_EQ(summary, expected);
  EXPECT_EQ(report.substr(report.size() - 12), ".permutaci\r\n");
}

// A full disk: every write fails.
TEST(WholeRun, FullDisk) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  RunDirectory dir;
  WriteFile(dir / "ordplan.txt", ReadFile(Runs() / "three_jobs.txt"));
  fs::create_symlink("/dev/full", dir / "ordplan.prn");
  const Outcome outcome = dir.Run();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "I/O error 28"));
  EXPECT_TRUE(fs::is_symlink(dir / "ordplan.prn"));  // written through, not replaced
}

// A file-size limit: the failed write is reported, not a signal, and the report keeps what
// the system stored: the start of the report of the same run without the limit, in whole
// 128-byte blocks under a limit of whole kilobytes (ulimit -f), else up to the limit.
TEST(WholeRun, FileSizeLimit) {
  const std::string input =
      "7\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\nD 5 9\r\nE 1 2\r\nF 6 30\r\nG 2 8\r\n";
  RunDirectory unlimited;
  WriteFile(unlimited / "ordplan.txt", input);
  ASSERT_EQ(unlimited.Run().exitCode, 0);
  const std::string complete = unlimited.Report();

  // The standard error file is limited too: every limit leaves room for the message.
  for (const rlim_t limit : {rlim_t{1000 * 1024}, rlim_t{1 * 1024}, rlim_t{1000 * 1024 + 100}}) {
    SCOPED_TRACE(limit);
    RunDirectory dir;
    WriteFile(dir / "ordplan.txt", input);
    const Outcome outcome = dir.Run(limit);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "I/O error 27"));
    const std::string report = dir.Report();
    EXPECT_EQ(report.size(), limit);
    EXPECT_EQ(report, complete.substr(0, limit));
  }
}

// What a writer of 128-byte blocks keeps of `report` in a file at `path` under a file-size
// limit of `limit` bytes: one write call a block, whatever count it returns, up to the first
// call that fails. This process is bound by the limit meanwhile (only its soft limit, which
// it then raises again), its signal ignored.
std::string BlockWriterReport(const std::string& report, rlim_t limit, const fs::path& path) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(file, 0);
  rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const rlimit bound{limit, saved.rlim_max};
  const auto signal = ::signal(SIGXFSZ, SIG_IGN);
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &bound), 0);
  for (std::size_t at = 0; at < report.size(); at += 128) {
    if (::write(file, report.data() + at, std::min<std::size_t>(128, report.size() - at)) < 0) {
      break;
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, signal);
  ::close(file);
  return ReadFile(path);
}

// Runs the program in `dir` under a file-size limit, its standard error through a pipe (a file
// would be bound by the limit too). Nothing when the run has not ended by `deadline`: it is
// then killed.
std::optional<Outcome> RunUnderLimit(const fs::path& dir, rlim_t limit,
                                     std::chrono::steady_clock::time_point deadline) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return Outcome{};
  const pid_t child = whole_run::Start(Command, dir, {-1, -1, pipe[1]}, [limit] {
    const rlimit bound{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &bound);
  });
  ::close(pipe[1]);
  // Readable when the child has ended.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  std::string error;
  int status = 0;
  bool done = false;
  while (!done) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting[2] = {{pipe[0], POLLIN, 0}, {ended, POLLIN, 0}};
    if (left.count() <= 0 || ::poll(waiting, 2, static_cast<int>(left.count())) <= 0) break;
    if (waiting[0].revents != 0) {
      char buffer[4096];
      const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
      if (got > 0) error.append(buffer, static_cast<std::size_t>(got));
      if (got <= 0) waiting[0].fd = -1;
    }
    done = waiting[1].revents != 0 && ::waitpid(child, &status, WNOHANG) == child;
  }
  if (done) {
    // What is still in the pipe.
    char buffer[4096];
    ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
      error.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(pipe[0]);
  ::close(ended);
  if (!done) {
    ::kill(child, SIGKILL);
    whole_run::Wait(child);
    return std::nullopt;
  }
  Outcome outcome;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.standardError =
      std::regex_replace(error, std::regex(" at [0-9A-F]{8}\\."), " at ########.");
  return outcome;
}

// Every file-size limit from 0 to 50 bytes beyond the report's length, on the bundled example
// (three jobs) and on two jobs with equal labels. Each run ends; below the report's length
// with exit code 1, "I/O error 27" and exactly what a writer of 128-byte blocks keeps under
// the same limit, from there on with the complete report. No write is ever tried again after
// the limit refused it, so every run ends at once: a run still going after the whole test's
// bound fails it with its limit. Under an emulator, where every run starts the emulator, the
// limits are every one around each block boundary and the report's end only; the native
// build runs them all.
TEST(WholeRun, EveryFileSizeLimit) {
  const bool emulated = Command.size() > 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(emulated ? 20 : 5);
  for (const char* name : {"three_jobs", "two_equal_labels"}) {
    SCOPED_TRACE(name);
    const std::string input = ReadFile(Runs() / (std::string(name) + ".txt"));
    const std::string complete = ReadFile(Runs() / (std::string(name) + ".prn"));
    RunDirectory dir, reference;
    WriteFile(dir / "ordplan.txt", input);
    for (rlim_t limit = 0; limit <= complete.size() + 50; ++limit) {
      const rlim_t inBlock = limit % 128;
      if (emulated && inBlock > 1 && inBlock < 127 && limit + 130 < complete.size()) continue;
      SCOPED_TRACE(testing::Message() << "limit " << limit);
      fs::remove(dir / "ordplan.prn");
      const std::optional<Outcome> outcome = RunUnderLimit(dir.Path(), limit, deadline);
      ASSERT_TRUE(outcome) << "the run under a file-size limit of " << limit
                           << " bytes had not ended when the test's time was up";
      if (limit < complete.size()) {
        ASSERT_EQ(outcome->exitCode, 1);
        ASSERT_EQ(outcome->standardError, FailureMessage("EInOutError", "I/O error 27"));
        const std::string expected = BlockWriterReport(complete, limit, reference / "blocks.prn");
        ASSERT_EQ(expected, complete.substr(0, limit));
        ASSERT_TRUE(dir.Report() == expected);
      } else {
        ASSERT_EQ(outcome->exitCode, 0);
        ASSERT_EQ(outcome->standardError, "");
        ASSERT_TRUE(dir.Report() == complete);
      }
    }
  }
}

// A 100 MB input: blanks and line ends before the count are read through as a stream.
TEST(WholeRun, HundredMegabytesBeforeTheCount) {
  RunDirectory dir;
  {
    std::ofstream out(dir / "ordplan.txt", std::ios::binary);
    std::string blanks;
    for (std::size_t i = 0; blanks.size() < (1u << 20); ++i) blanks += " \r\n\t\0"[i % 5];
    for (int i = 0; i < 100; ++i) out << blanks;
    out << ReadFile(Runs() / "three_jobs.txt");
  }
  const Outcome outcome = dir.Run();
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(dir.Report(), ReadFile(Runs() / "three_jobs.prn"));
}

// The runs of a hostile environment, which only Linux has: a nearly full ext4 disk, closed
// standard streams, pipes whose reader goes away, a terminal that hangs up, a run that ends
// while the next one starts, an executable deleted during its run, and little memory.

// A seven-job run writes a report of about 3 MB.
const std::string SevenJobs =
    "7\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\nD 5 9\r\nE 1 2\r\nF 6 30\r\nG 2 8\r\n";

std::string SevenJobReport() {
  static const std::string report = [] {
    RunDirectory dir;
    WriteFile(dir / "ordplan.txt", SevenJobs);
    EXPECT_EQ(dir.Run().exitCode, 0);
    return dir.Report();
  }();
  return report;
}

// In the started program: SIGPIPE as a fresh process has it, whatever the test runner chose.
void DefaultSignals() { ::signal(SIGPIPE, SIG_DFL); }

// The outcome of a started `child`, its standard error having gone to `errorFile`.
Outcome Finish(pid_t child, const fs::path& errorFile) {
  Outcome outcome;
  outcome.exitCode = whole_run::Wait(child);
  outcome.standardError =
      std::regex_replace(ReadFile(errorFile), std::regex(" at [0-9A-F]{8}\\."), " at ########.");
  return outcome;
}

// The numbers of the system calls that the runs below wait for, as /proc/PID/syscall shows
// them for the program: by its own numbering. A 32-bit x86 or ARM program run natively on a
// 64-bit kernel calls by the 32-bit numbering (the same for these three on both); a program
// under an emulator (qemu) makes its calls through the emulator, by this machine's.
struct SystemCalls {
  long read = SYS_read;
  long write = SYS_write;
  long flock = SYS_flock;
};

SystemCalls ProgramCalls() {
  if (Command.size() > 1) return {};
  std::ifstream in(Command.back(), std::ios::binary);
  unsigned char header[20] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const bool elf32 = header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' &&
                     header[3] == 'F' && header[4] == 1;                   // ELFCLASS32
  const unsigned machine = header[5] == 1 ? header[18] | header[19] << 8   // little-endian
                                          : header[18] << 8 | header[19];  // big-endian
  constexpr unsigned x86 = 3, arm = 40;                                    // EM_386, EM_ARM
  if (elf32 && (machine == x86 || machine == arm) && sizeof(void*) == 8) return {3, 4, 143};
  return {};
}

// Waits until `child` is blocked in the system call `number` (at most ten seconds).
bool WaitForSystemCall(pid_t child, long number) {
  const fs::path path = "/proc/" + std::to_string(child) + "/syscall";
  for (int i = 0; i < 1000; ++i) {
    std::string text = ReadFile(path);
    if (text.rfind(std::to_string(number) + " ", 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Small ext4 file systems made from images and mounted through loop devices, each unmounted
// when the object goes.
class SmallExt4 {
 public:
  SmallExt4() {
    if (::geteuid() != 0) reason_ = "not root: no loop device can be mounted";
  }
  ~SmallExt4() {
    for (const fs::path& at : mounted_) ::umount2(at.c_str(), MNT_DETACH);
  }

  const std::string& SkipReason() const { return reason_; }
  fs::path Path(const char* name) const { return dir_ / name; }

  // Makes the image `name` of 8 MiB with blocks of `blockSize` bytes.
  bool Make(const char* name, int blockSize) {
    const std::string make = "truncate -s 8M '" + Path(name).string() + "' && mkfs.ext4 -q -F -b " +
                             std::to_string(blockSize) + " '" + Path(name).string() +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) reason_ = "mkfs.ext4 is missing or failed";
    return reason_.empty();
  }

  // Mounts the image `name` at the directory of the same name and ".mnt", with `options`.
  bool Mount(const char* name, const std::string& options) {
    const fs::path at = Path(name).string() + ".mnt";
    fs::create_directories(at);
    const std::string mount = "mount -o loop," + options + " '" + Path(name).string() + "' '" +
                              at.string() + "' >/dev/null 2>&1";
    if (std::system(mount.c_str()) != 0) {
      reason_ = "no loop device could be had or mounted here";
      return false;
    }
    mounted_.push_back(at);
    return true;
  }

  void UnmountAll() {
    for (const fs::path& at : mounted_) ::umount2(at.c_str(), 0);
    mounted_.clear();
  }

  // Fills the disk mounted at `at` with a file until `free` bytes are left to ordinary users.
  static void LeaveFree(const fs::path& at, std::uintmax_t free) {
    fs::remove(at / "filler");
    struct statvfs status;
    ::statvfs(at.c_str(), &status);
    const std::uintmax_t available = std::uintmax_t{status.f_bavail} * status.f_frsize;
    ASSERT_GT(available, free);
    WriteFile(at / "filler", std::string(available - free, '\0'));
    ::sync();
  }

 private:
  whole_run::RunDirectory dir_{"ordplan-ext4-"};
  std::string reason_;
  std::vector<fs::path> mounted_;
};

// A nearly full ext4 disk, with blocks of 4 KiB and of 1 KiB, with and without delayed
// allocation, and room for a few kilobytes to 1.5 MB of the 3 MB report: the report keeps at
// least what 128-byte writes of the same text keep on a copy of the same disk (a multiple of
// 1 MiB, nothing here, if a batch the disk refused were lost whole; a block less where the
// refused large writes left extents that ext4 spends a block on), in whole 128-byte blocks,
// the start of the complete report; the run ends with "I/O error 28".
TEST(HostileRun, NearlyFullExt4Disk) {
  const std::string complete = SevenJobReport();
  SmallExt4 disks;
  if (!disks.SkipReason().empty()) GTEST_SKIP() << disks.SkipReason();
  struct Case {
    int blockSize;
    const char* options;
    std::uintmax_t free;
  };
  const Case cases[] = {
      {4096, "delalloc", 5000},     {4096, "delalloc", 599040},   {4096, "delalloc", 1500000},
      {4096, "nodelalloc", 100000}, {4096, "nodelalloc", 599040}, {1024, "delalloc", 5000},
      {1024, "delalloc", 1000000},  {1024, "nodelalloc", 37000},  {1024, "nodelalloc", 599040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blockSize << "-byte blocks, " << c.options << ", "
                                    << c.free << " bytes free");
    if (!disks.Make("run.img", c.blockSize) || !disks.Mount("run.img", c.options)) {
      GTEST_SKIP() << disks.SkipReason();
    }
    const fs::path run = disks.Path("run.img.mnt"), blocks = disks.Path("blocks.img.mnt");
    WriteFile(run / "ordplan.txt", SevenJobs);
    SmallExt4::LeaveFree(run, c.free);
    disks.UnmountAll();
    fs::copy_file(disks.Path("run.img"), disks.Path("blocks.img"),
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(disks.Mount("run.img", c.options) && disks.Mount("blocks.img", c.options));

    RunDirectory streams;
    const int error = ::open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Outcome outcome =
        Finish(whole_run::Start(Command, run, {-1, -1, error}), streams / "err");
    ::close(error);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "I/O error 28"));
    const std::string report = ReadFile(run / "ordplan.prn");

    // The same text in 128-byte write calls, whatever count each returns, up to the first
    // that fails, on the copy.
    const int plain = ::open((blocks / "ordplan.prn").c_str(), O_WRONLY | O_CREAT, 0644);
    for (std::size_t at = 0; at < complete.size(); at += 128) {
      if (::write(plain, complete.data() + at, std::min<std::size_t>(128, complete.size() - at)) <
          0) {
        break;
      }
    }
    ::close(plain);
    const std::uintmax_t plainSize = fs::file_size(blocks / "ordplan.prn");
    EXPECT_GE(report.size(), plainSize);
    EXPECT_GT(report.size(), 0u);
    EXPECT_EQ(report.size() % 128, 0u);
    EXPECT_TRUE(report == complete.substr(0, report.size()));
    disks.UnmountAll();
  }
}

// With standard streams closed, the report and the input must not take their descriptors:
// the failure message never goes into the report, and a complete run writes it as always.
TEST(HostileRun, ClosedStandardStreams) {
  struct Case {
    const char* name;
    std::vector<int> closed;
  };
  for (const Case& c : {Case{"2>&-", {2}}, Case{"1>&- 2>&-", {1, 2}}, Case{"all three", {0, 1, 2}},
                        Case{"<&-", {0}}}) {
    SCOPED_TRACE(c.name);
    const auto close = [&c] {
      for (const int descriptor : c.closed) ::close(descriptor);
    };
    RunDirectory failing;
    const Outcome failed = failing.RunCommand(Command, -1, close);  // no ordplan.txt
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(fs::exists(failing / "ordplan.prn"));
    EXPECT_EQ(failing.Report(), "");

    RunDirectory complete;
    fs::copy_file(Runs() / "three_jobs.txt", complete / "ordplan.txt");
    EXPECT_EQ(complete.RunCommand(Command, -1, close).exitCode, 0);
    EXPECT_EQ(complete.Report(), ReadFile(Runs() / "three_jobs.prn"));
  }
}

// A report that is a FIFO whose reader stops after 1,000 bytes: the failed write ends the run
// with its error number (EPIPE), not with the signal SIGPIPE.
TEST(HostileRun, FifoReportWhoseReaderStops) {
  RunDirectory dir;
  WriteFile(dir / "ordplan.txt", SevenJobs);
  ASSERT_EQ(::mkfifo((dir / "ordplan.prn").c_str(), 0644), 0);
  std::string read;
  std::thread reader([&] {
    const int fifo = ::open((dir / "ordplan.prn").c_str(), O_RDONLY);
    char buffer[100];
    while (read.size() < 1000) {
      const ssize_t got = ::read(fifo, buffer, std::min<std::size_t>(100, 1000 - read.size()));
      if (got <= 0) break;
      read.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fifo);
  });
  const Outcome outcome = dir.RunCommand(Command, -1, DefaultSignals);
  reader.join();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "I/O error 32"));
  EXPECT_EQ(read, SevenJobReport().substr(0, 1000));
}

// Standard error a pipe without a reader: the message is lost, the exit code stays 1.
TEST(HostileRun, BrokenStandardError) {
  RunDirectory dir;  // no ordplan.txt
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  ::close(pipe[0]);
  const pid_t child = whole_run::Start(Command, dir.Path(), {-1, -1, pipe[1]}, DefaultSignals);
  ::close(pipe[1]);
  EXPECT_EQ(whole_run::Wait(child), 1);
  EXPECT_EQ(dir.Report(), "");
}

// A real EIO from a pseudo-terminal whose other side closes while the run writes to it as
// its report, or reads it as its input: "I/O error 5", not the message of denied access.
TEST(HostileRun, TerminalThatHangsUp) {
  struct Case {
    const char* name;
    const char* terminal;  // the file of the run that is the terminal
    long call;             // the call the run is blocked in when the terminal hangs up
  };
  for (const Case& c : {Case{"report", "ordplan.prn", ProgramCalls().write},
                        Case{"input", "ordplan.txt", ProgramCalls().read}}) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    if (std::string(c.terminal) != "ordplan.txt") WriteFile(dir / "ordplan.txt", SevenJobs);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    fs::create_symlink(::ptsname(master), dir / c.terminal);
    RunDirectory streams;
    const int error = ::open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = whole_run::Start(Command, dir.Path(), {-1, -1, error});
    ::close(error);
    EXPECT_TRUE(WaitForSystemCall(child, c.call));
    ::close(master);
    const Outcome outcome = Finish(child, streams / "err");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "I/O error 5"));
  }
}

// A run that starts while another one ends: held at its lock call (by tracing it) while the
// other run writes its report and lets it go, it must still empty the report before writing.
TEST(HostileRun, RunStartingWhileAnotherEnds) {
  RunDirectory dir;
  fs::copy_file(Runs() / "three_jobs.txt", dir / "ordplan.txt");
  // The other run: it holds the report, still empty, when this run opens it.
  const int other = ::open((dir / "ordplan.prn").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const pid_t child = whole_run::Start(Command, dir.Path(), {}, [] {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(120);
  });
  int status = 0;
  ::waitpid(child, &status, 0);  // stopped at its start
  if (WIFEXITED(status) && WEXITSTATUS(status) == 120) {
    ::close(other);
    GTEST_SKIP() << "tracing a started program (ptrace) is not allowed here";
  }
  ASSERT_TRUE(WIFSTOPPED(status));
  bool held = false;
  for (;;) {
    ASSERT_EQ(::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr), 0);
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSTOPPED(status));
    const std::string call = ReadFile("/proc/" + std::to_string(child) + "/syscall");
    if (call.rfind(std::to_string(ProgramCalls().flock) + " ", 0) == 0) {
      held = true;
      break;
    }
  }
  ASSERT_TRUE(held);
  // The other run writes its report, longer than this run's, and ends.
  const std::string otherReport(5000, 'o');
  ASSERT_EQ(::write(other, otherReport.data(), otherReport.size()), 5000);
  ::close(other);
  ASSERT_EQ(::ptrace(PTRACE_DETACH, child, nullptr, nullptr), 0);
  EXPECT_EQ(whole_run::Wait(child), 0);
  EXPECT_EQ(dir.Report(), ReadFile(Runs() / "three_jobs.prn"));
}

// The module in the message is the executable's file name, also when the executable has been
// deleted or replaced while it ran.
TEST(HostileRun, ExecutableDeletedOrReplacedDuringTheRun) {
  if (Command.size() != 1) GTEST_SKIP() << "the executable runs through a wrapper";
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "deleted");
    RunDirectory dir, bin, streams;
    const fs::path copy = bin / "ordplan-copy";
    fs::copy_file(Command.back(), copy);
    ASSERT_EQ(::mkfifo((dir / "ordplan.txt").c_str(), 0644), 0);
    const int error = ::open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = whole_run::Start({copy.string()}, dir.Path(), {-1, -1, error});
    ::close(error);
    // Opened once the run opens its input.
    const int input = ::open((dir / "ordplan.txt").c_str(), O_WRONLY);
    fs::remove(copy);
    if (replaced) {
      fs::copy_file(Command.back(), copy);
    }
    ASSERT_EQ(::write(input, "three\n", 6), 6);
    ::close(input);
    const Outcome outcome = Finish(child, streams / "err");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError,
              whole_run::FailureMessage("ordplan-copy", "EInOutError", "Invalid numeric input"));
  }
}

// Under address-space limits that leave the program short of memory anywhere, from its first
// allocation on, it ends with exit code 0, or 1 and the out-of-memory message; never through
// std::terminate or a signal. (Below about 5.7 MiB the system's loader fails, with 127.)
TEST(HostileRun, LittleMemory) {
  if (Command.size() > 1) {
    GTEST_SKIP() << "the program runs under " << Command.front()
                 << ", whose own memory the limit would measure";
  }
  const auto limited = [](rlim_t kibibytes) {
    return [kibibytes] {
      const rlimit limit{kibibytes * 1024, kibibytes * 1024};
      ::setrlimit(RLIMIT_AS, &limit);
    };
  };
  {
    RunDirectory dir;
    fs::copy_file(Runs() / "three_jobs.txt", dir / "ordplan.txt");
    if (dir.RunCommand(Command, -1, limited(256 * 1024)).exitCode != 0) {
      GTEST_SKIP() << "the executable cannot run under an address-space limit (a sanitizer "
                      "build reserves more)";
    }
  }
  for (rlim_t kibibytes = 5000; kibibytes <= 9000; kibibytes += 50) {
    SCOPED_TRACE(kibibytes);
    RunDirectory dir;
    fs::copy_file(Runs() / "three_jobs.txt", dir / "ordplan.txt");
    const Outcome outcome = dir.RunCommand(Command, -1, limited(kibibytes));
    if (outcome.exitCode == 127) {
      // The system's loader failed before the program started ("error while loading shared
      // libraries", "cannot allocate TLS data structures"), and said so.
      EXPECT_NE(outcome.standardError, "");
      EXPECT_EQ(outcome.standardError.find("Exception"), std::string::npos);
    } else if (outcome.exitCode == 1) {
      EXPECT_EQ(outcome.standardError, FailureMessage("EOutOfMemory", "Out of memory"));
    } else {
      EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
      EXPECT_EQ(dir.Report(), ReadFile(Runs() / "three_jobs.prn"));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s EXECUTABLE [WRAPPER...]\n", argv[0]);
    return 2;
  }
  for (int i = 2; i < argc; ++i) Command.push_back(argv[i]);
  Command.push_back(fs::absolute(argv[1]).string());
  return RUN_ALL_TESTS();
}
