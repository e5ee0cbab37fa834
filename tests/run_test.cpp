// Whole runs of the built executable, each in a fresh temporary directory: those that every
// POSIX system (and Wine, but for a few) can run; run_linux_test.cpp adds those that need
// Linux.
//
// Usage: ordplan_run_tests EXECUTABLE [WRAPPER...]; a wrapper such as wine is put in front of
// the executable. Reports are compared byte for byte with the files in tests/runs.
#include "run_test.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "whole_run.h"

namespace run_test {

std::vector<std::string> Command;

std::string FailureMessage(const std::string& kind, const std::string& message) {
  return whole_run::FailureMessage(fs::path(Command.back()).filename().string(), kind, message);
}

whole_run::Outcome RunDirectory::Run(std::optional<rlim_t> fileSizeLimit) const {
  return RunCommand(Command, -1, [fileSizeLimit] {
    if (fileSizeLimit) {
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
  });
}

whole_run::Outcome RunDirectory::Run(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command = Command;
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command);
}

const std::string SevenJobs =
    "7\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\nD 5 9\r\nE 1 2\r\nF 6 30\r\nG 2 8\r\n";

std::string SevenJobReport() {
  static const std::string report = [] {
    RunDirectory dir;
    whole_run::WriteFile(dir / "ordplan.txt", SevenJobs);
    EXPECT_EQ(dir.Run().exitCode, 0);
    return dir.Report();
  }();
  return report;
}

whole_run::Outcome Finish(pid_t child, const fs::path& errorFile) {
  whole_run::Outcome outcome;
  outcome.exitCode = whole_run::Wait(child);
  outcome.standardError = std::regex_replace(whole_run::ReadFile(errorFile),
                                             std::regex(" at [0-9A-F]{8}\\."), " at ########.");
  return outcome;
}

}  // namespace run_test

namespace {

using namespace run_test;
using whole_run::Outcome;
using whole_run::ReadFile;
using whole_run::Runs;
using whole_run::WriteFile;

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

// A lone --help or --version prints the usage or the version and touches no file: the job
// list and an earlier report stay as they were, their times included, and nothing is created.
TEST(WholeRun, HelpAndVersionTouchNoFile) {
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    RunDirectory dir;
    fs::copy_file(Runs() / "three_jobs.txt", dir / "ordplan.txt");
    WriteFile(dir / "ordplan.prn", "an earlier report\r\n");
    for (const char* name : {"ordplan.txt", "ordplan.prn"})
      fs::last_write_time(dir / name, earlier);
    const Outcome outcome = dir.Run(std::vector<std::string>{option});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.standardError, "");
    if (option == std::string("--version")) {
      EXPECT_EQ(outcome.standardOutput, "ordplan " ORDPLAN_VERSION "\n");
    } else {
      EXPECT_TRUE(outcome.standardOutput.starts_with("Usage: ordplan\n")) << outcome.standardOutput;
      EXPECT_NE(outcome.standardOutput.find("man ordplan"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(dir / "ordplan.txt"), ReadFile(Runs() / "three_jobs.txt"));
    EXPECT_EQ(dir.Report(), "an earlier report\r\n");
    for (const char* name : {"ordplan.txt", "ordplan.prn"}) {
      EXPECT_EQ(fs::last_write_time(dir / name), earlier) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 2);
  }
}

// Every other command line is ignored: the run writes the report as without arguments, prints
// nothing, and with no job list fails as ever.
TEST(WholeRun, OtherArgumentsAreIgnored) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help", "x"},  {"x", "--help"}, {"--version", "--help"},
      {"--Help"},       {"--VERSION"},   {"-h"},
      {"-v"},           {"--help="},     {"help"},
      {"--help "},      {"ordplan.txt"}, {""},
      {"--", "--help"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    std::string shown;
    for (const std::string& argument : arguments) shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    RunDirectory dir;
    fs::copy_file(Runs() / "three_jobs.txt", dir / "ordplan.txt");
    WriteFile(dir / "ordplan.prn", "an earlier report\r\n");
    const Outcome outcome = dir.Run(arguments);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(dir.Report(), ReadFile(Runs() / "three_jobs.prn"));
  }
  RunDirectory empty;  // no job list
  const Outcome outcome = empty.Run(std::vector<std::string>{"--help", "x"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.standardError, FailureMessage("EInOutError", "File not found"));
  EXPECT_EQ(empty.Report(), "");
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

// The runs of a hostile environment: closed standard streams, pipes whose reader goes away,
// an executable deleted during its run (run_linux_test.cpp has those that need Linux).

// In the started program: SIGPIPE as a fresh process has it, whatever the test runner chose.
void DefaultSignals() { ::signal(SIGPIPE, SIG_DFL); }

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

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Command = whole_run::ProgramCommand(argc, argv);
  return Command.empty() ? 2 : RUN_ALL_TESTS();
}
