// Whole runs of the built executable that need Linux: waiting for a run through pidfd, loop
// mounts of small ext4 disks, /proc/PID/syscall and ptrace, address-space limits. Built into
// ordplan_run_tests beside run_test.cpp on Linux only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "run_test.h"
#include "whole_run.h"

namespace {

using namespace run_test;
using whole_run::Outcome;
using whole_run::ReadFile;
using whole_run::Runs;
using whole_run::WriteFile;

// What a writer of 128-byte blocks keeps of `report` in a new file at `path`: one write call a
// block, whatever count it returns, up to the first call that fails. Under a file-size limit
// of `limit` bytes when one is given: this process is bound by it meanwhile (only its soft
// limit, which it then raises again), its signal ignored.
std::string BlockWriterReport(const std::string& report, const fs::path& path,
                              std::optional<rlim_t> limit = std::nullopt) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(file, 0);
  rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const auto signal = ::signal(SIGXFSZ, SIG_IGN);
  if (limit) {
    const rlimit bound{*limit, saved.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &bound), 0);
  }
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

// A descriptor that becomes readable when `child` has ended: pidfd_open's (Linux 5.3 and
// later); -1 where the system refuses it.
using ChildWatch = int (*)(pid_t child);
int OpenPidfd(pid_t child) { return static_cast<int>(::syscall(SYS_pidfd_open, child, 0)); }

// Runs the program in `dir` under a file-size limit, its standard error through a pipe (a file
// would be bound by the limit too). Nothing when the run has not ended by `deadline`: it is
// then killed. The end of the run is watched through `watch`; where that gives no descriptor
// (kernels before 5.3, some containers, WSL1), a thread waits for the child and then closes a
// pipe, which the loop watches instead. Either way the loop sleeps in poll until something
// happens or the deadline comes.
std::optional<Outcome> RunUnderLimit(const fs::path& dir, rlim_t limit,
                                     std::chrono::steady_clock::time_point deadline,
                                     ChildWatch watch = OpenPidfd) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return Outcome{};
  const pid_t child = whole_run::Start(Command, dir, {-1, -1, pipe[1]}, [limit] {
    const rlimit bound{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &bound);
  });
  ::close(pipe[1]);
  int status = 0;
  int ended = watch(child);
  std::thread waiter;
  if (ended < 0) {
    int reaped[2];
    if (::pipe2(reaped, O_CLOEXEC) != 0) {
      ::kill(child, SIGKILL);
      whole_run::Wait(child);
      return Outcome{};
    }
    ended = reaped[0];
    waiter = std::thread([child, &status, done = reaped[1]] {
      int ending = 0;
      ::waitpid(child, &ending, 0);
      status = ending;
      ::close(done);  // readable (at its end) on the other side
    });
  }
  std::string error;
  bool errorOpen = true;
  bool done = false;
  while (!done) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting[2] = {{errorOpen ? pipe[0] : -1, POLLIN, 0}, {ended, POLLIN, 0}};
    if (left.count() <= 0 || ::poll(waiting, 2, static_cast<int>(left.count())) <= 0) break;
    if (waiting[0].revents != 0) {
      char buffer[4096];
      const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
      if (got > 0) error.append(buffer, static_cast<std::size_t>(got));
      errorOpen = got > 0;
    }
    done = waiting[1].revents != 0 &&
           (waiter.joinable() || ::waitpid(child, &status, WNOHANG) == child);
  }
  if (!done) ::kill(child, SIGKILL);
  if (waiter.joinable()) {
    waiter.join();  // after the kill, its wait ends too
  } else if (!done) {
    whole_run::Wait(child);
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
  if (!done) return std::nullopt;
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
// bound fails it with its limit. Under an emulator, where every run starts the emulator, and
// in the sanitizers' build, where every run starts their runtime (some 40 ms), the limits are
// those next to each block boundary (0, 1 and 127 bytes into a block), next to the report's
// end and the last one only; the native build without them runs them all.
TEST(FileSizeLimitRun, EveryLimit) {
#ifdef ORDPLAN_SANITIZED_BUILD
  const bool fewer = true;
#else
  const bool fewer = Command.size() > 1;
#endif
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
      const bool atTheEnd = limit + 1 >= complete.size() && limit <= complete.size() + 1;
      if (fewer && inBlock > 1 && inBlock < 127 && !atTheEnd && limit < complete.size() + 50) {
        continue;
      }
      SCOPED_TRACE(testing::Message() << "limit " << limit);
      fs::remove(dir / "ordplan.prn");
      const std::optional<Outcome> outcome = RunUnderLimit(dir.Path(), limit, deadline);
      ASSERT_TRUE(outcome) << "the run under a file-size limit of " << limit
                           << " bytes had not ended when the test's time was up";
      if (limit < complete.size()) {
        ASSERT_EQ(outcome->exitCode, 1);
        ASSERT_EQ(outcome->standardError, FailureMessage("EInOutError", "I/O error 27"));
        const std::string expected = BlockWriterReport(complete, reference / "blocks.prn", limit);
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

// RunUnderLimit's two ways of waiting, pidfd_open and, forced here, the thread that waits where
// pidfd_open fails: a run that ends gives its outcome and keeps what the 128-byte writer keeps
// under the same limit; a run that never ends (its input a FIFO that no one writes) is killed
// once the deadline has passed, and nothing is returned.
TEST(FileSizeLimitRun, WaitingWithAndWithoutPidfd) {
  const ChildWatch noPidfd = [](pid_t) {
    errno = ENOSYS;
    return -1;
  };
  const std::string complete = ReadFile(Runs() / "three_jobs.prn");
  for (const ChildWatch watch : {ChildWatch{OpenPidfd}, noPidfd}) {
    SCOPED_TRACE(watch == noPidfd ? "without pidfd" : "pidfd");
    RunDirectory ending, reference;
    fs::copy_file(Runs() / "three_jobs.txt", ending / "ordplan.txt");
    const auto later = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    const std::optional<Outcome> outcome = RunUnderLimit(ending.Path(), 1000, later, watch);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 1);
    EXPECT_EQ(outcome->standardError, FailureMessage("EInOutError", "I/O error 27"));
    EXPECT_EQ(ending.Report(), BlockWriterReport(complete, reference / "blocks.prn", 1000));

    RunDirectory waiting;
    ASSERT_EQ(::mkfifo((waiting / "ordplan.txt").c_str(), 0644), 0);
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    EXPECT_FALSE(RunUnderLimit(waiting.Path(), 1000, soon, watch));
  }
}

// The runs of a hostile environment that need Linux: a nearly full ext4 disk, a terminal that
// hangs up, a run that ends while the next one starts, and little memory.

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

  // Makes the image `name` of `mebibytes` MiB with blocks of `blockSize` bytes.
  bool Make(const char* name, int blockSize, int mebibytes = 8) {
    const std::string make = "truncate -s " + std::to_string(mebibytes) + "M '" +
                             Path(name).string() + "' && mkfs.ext4 -q -F -b " +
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

  // Fills the disk mounted at `at` with a file until `free` bytes are left to ordinary users,
  // written, or only allocated (fallocate) when `allocated`.
  static void LeaveFree(const fs::path& at, std::uintmax_t free, bool allocated = false) {
    fs::remove(at / "filler");
    struct statvfs status;
    ::statvfs(at.c_str(), &status);
    const std::uintmax_t available = std::uintmax_t{status.f_bavail} * status.f_frsize;
    ASSERT_GT(available, free);
    if (allocated) {
      const int filler = ::open((at / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_EQ(::fallocate(filler, 0, 0, static_cast<off_t>(available - free)), 0);
      ::close(filler);
    } else {
      WriteFile(at / "filler", std::string(available - free, '\0'));
    }
    ::sync();
  }

  // Makes the image of `mebibytes` MiB with blocks of `blockSize` bytes, mounted with
  // `options`, holding `input` as ordplan.txt and filled by `LeaveFree` (`free`, `allocated`);
  // then keeps its state (state.img), copies it, so that both images are in the same state,
  // and mounts both: the run's at Path("run.img.mnt"), the copy at Path("blocks.img.mnt").
  // False when the test cannot go on.
  bool Prepare(int blockSize, int mebibytes, const char* options, const std::string& input,
               std::uintmax_t free, bool allocated = false) {
    if (!Make("run.img", blockSize, mebibytes) || !Mount("run.img", options)) return false;
    WriteFile(Path("run.img.mnt") / "ordplan.txt", input);
    LeaveFree(Path("run.img.mnt"), free, allocated);
    UnmountAll();
    fs::copy_file(Path("run.img"), Path("state.img"), fs::copy_options::overwrite_existing);
    fs::copy_file(Path("run.img"), Path("blocks.img"), fs::copy_options::overwrite_existing);
    options_ = options;
    return Mount("run.img", options) && Mount("blocks.img", options);
  }

  // The image `image` ("run.img" or "blocks.img"), mounted at Path(image + ".mnt"), in the
  // prepared state again.
  bool FreshCopy(const std::string& image) {
    const fs::path at = Path((image + ".mnt").c_str());
    ::umount2(at.c_str(), 0);
    std::erase(mounted_, at);
    fs::copy_file(Path("state.img"), Path(image.c_str()), fs::copy_options::overwrite_existing);
    return Mount(image.c_str(), options_);
  }

 private:
  whole_run::RunDirectory dir_{"ordplan-ext4-"};
  std::string reason_;
  std::vector<fs::path> mounted_;
  std::string options_;
};

// Runs the program on the disk that `disks` prepared, and the 128-byte writer on the copy:
// the run ends with "I/O error 28", and its report keeps at least what the 128-byte writer
// keeps of the complete report `complete`, in whole 128-byte blocks, the start of `complete`.
// With delayed allocation the kernel's own writeback, which runs beside the writes on a
// nearly full disk, makes either writer keep a block more or less from the very same state
// from one run to the next; so where the report keeps less, both are run again, up to five
// times, on fresh copies of the state, and the most that a run keeps must be at least the
// least that the 128-byte writer keeps. (Without delayed allocation each state gives one
// figure, and one run of each is compared.)
void ExpectAtLeastTheBlockWritersReport(SmallExt4& disks, const std::string& complete,
                                        bool delayedAllocation) {
  RunDirectory streams;
  std::string report;
  std::size_t blocks = complete.size();
  for (int run = 0; run < (delayedAllocation ? 6 : 1) && report.size() < blocks; ++run) {
    if (run > 0) {
      ASSERT_TRUE(disks.FreshCopy("run.img"));
      ASSERT_TRUE(disks.FreshCopy("blocks.img"));
    }
    const int error = ::open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Outcome outcome = Finish(
        whole_run::Start(Command, disks.Path("run.img.mnt"), {-1, -1, error}), streams / "err");
    ::close(error);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "I/O error 28"));
    const std::string kept = ReadFile(disks.Path("run.img.mnt") / "ordplan.prn");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_EQ(kept.size() % 128, 0u);
    EXPECT_TRUE(kept == complete.substr(0, kept.size()));
    if (kept.size() > report.size()) report = kept;
    blocks = std::min(
        blocks, BlockWriterReport(complete, disks.Path("blocks.img.mnt") / "ordplan.prn").size());
  }
  EXPECT_GE(report.size(), blocks);
}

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
    if (!disks.Prepare(c.blockSize, 8, c.options, SevenJobs, c.free)) {
      GTEST_SKIP() << disks.SkipReason();
    }
    ExpectAtLeastTheBlockWritersReport(disks, complete, c.options == std::string("delalloc"));
    disks.UnmountAll();
  }
}

// A nearly full ext4 disk without delayed allocation (nodelalloc; data=journal implies it), in
// every state of free space from 1.8 MB to 4 MB by 50 KB, left by a filler allocated with
// fallocate on a 16 MiB disk of 4 KiB blocks: the 8-job report (26.7 MB) keeps at least what
// the 128-byte writer keeps on a copy of the same disk. (A 1 MiB write that such a disk refuses
// leaves the file's blocks fragmented, and the extent tree then takes one more block.) Under
// an emulator, whose every run is slow, every fourth state.
TEST(HostileRun, NearlyFullExt4DiskWithoutDelayedAllocation) {
  SmallExt4 disks;
  if (!disks.SkipReason().empty()) GTEST_SKIP() << disks.SkipReason();
  std::string complete;
  {
    RunDirectory dir;
    fs::copy_file(Runs() / "eight_jobs.txt", dir / "ordplan.txt");
    ASSERT_EQ(dir.Run().exitCode, 0);
    complete = dir.Report();
  }
  const std::string input = ReadFile(Runs() / "eight_jobs.txt");
  const std::uintmax_t step = Command.size() > 1 ? 200000 : 50000;
  for (std::uintmax_t free = 1800000; free <= 4000000; free += step) {
    SCOPED_TRACE(testing::Message() << free << " bytes free");
    if (!disks.Prepare(4096, 16, "nodelalloc", input, free, true)) {
      GTEST_SKIP() << disks.SkipReason();
    }
    ExpectAtLeastTheBlockWritersReport(disks, complete, false);
    disks.UnmountAll();
  }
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
