#include "block_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "code_page.h"
#include "memory_file_system.h"
#include "run.h"
#include "search.h"

namespace ordplan {
namespace {

// One job line of ordplan.txt.
struct JobLine {
  char label;
  std::int32_t processingTime;
  std::int32_t dueDate;
};

std::string InputText(const std::vector<JobLine>& jobs) {
  std::string text = std::to_string(jobs.size()) + "\r\n";
  for (const JobLine& job : jobs) {
    text += job.label;
    for (const std::int32_t value : {job.processingTime, job.dueDate}) {
      text += ' ';
      text += std::to_string(value);
    }
    text += "\r\n";
  }
  return text;
}

// What a run leaves behind: the report on disk, the write calls, the failure, and the state the
// search leaves in RunState.
struct Outcome {
  std::string Report;
  std::vector<std::size_t> WriteCalls;
  std::string Failure;  // kind and message; "" for a complete run
  std::int32_t SequenceNumber = 0;
  double BestMeanTardiness = 0;
  double BestRmsTardiness = 0;
  std::int32_t BestMeanSequence = 0;
  std::int32_t BestRmsSequence = 0;
  std::vector<Job> PermutationJobs;
};

void ExpectSame(const Outcome& generated, const Outcome& plain) {
  EXPECT_EQ(generated.Failure, plain.Failure);
  EXPECT_EQ(generated.WriteCalls, plain.WriteCalls);
  EXPECT_EQ(generated.SequenceNumber, plain.SequenceNumber);
  EXPECT_EQ(generated.BestMeanTardiness, plain.BestMeanTardiness);
  EXPECT_EQ(generated.BestRmsTardiness, plain.BestRmsTardiness);
  EXPECT_EQ(generated.BestMeanSequence, plain.BestMeanSequence);
  EXPECT_EQ(generated.BestRmsSequence, plain.BestRmsSequence);
  ASSERT_EQ(generated.PermutationJobs.size(), plain.PermutationJobs.size());
  for (std::size_t k = 0; k < plain.PermutationJobs.size(); ++k) {
    SCOPED_TRACE(k + 1);
    const Job& a = generated.PermutationJobs[k];
    const Job& b = plain.PermutationJobs[k];
    EXPECT_EQ(a.Label, b.Label);
    EXPECT_EQ(a.ProcessingTime, b.ProcessingTime);
    EXPECT_EQ(a.DueDate, b.DueDate);
    // After a failure the fields of an order not evaluated in full are whatever the copies
    // carried; a complete search leaves those of its last order.
    if (!plain.Failure.empty()) continue;
    EXPECT_EQ(a.Completion, b.Completion);
    EXPECT_EQ(a.Tardiness, b.Tardiness);
    EXPECT_TRUE(a.SquaredTardiness == b.SquaredTardiness);
  }
  // Last, as a mismatch of a large report prints it whole.
  ASSERT_EQ(generated.Report.size(), plain.Report.size());
  ASSERT_TRUE(generated.Report == plain.Report);
}

Outcome Finish(RunState& run, MemoryFileSystem& files, std::int32_t count) {
  Outcome outcome;
  outcome.Report = files.Files[u"ordplan.prn"];
  outcome.WriteCalls = files.WriteCalls;
  outcome.SequenceNumber = run.SequenceNumber;
  outcome.BestMeanTardiness = run.BestMeanTardiness;
  outcome.BestRmsTardiness = run.BestRmsTardiness;
  outcome.BestMeanSequence = run.BestMeanSequence;
  outcome.BestRmsSequence = run.BestRmsSequence;
  for (std::int32_t k = 1; k <= std::min(count, MaxJobs); ++k) {
    outcome.PermutationJobs.push_back(run.PermutationJobs[k]);
  }
  return outcome;
}

// A whole run over `input`, its report's writes failing after `writeFailsAfter` bytes.
Outcome WholeRun(const std::string& input, SearchWriter writer,
                 std::optional<std::size_t> writeFailsAfter = std::nullopt) {
  MemoryFileSystem files;
  files.Files[u"ordplan.txt"] = input;
  files.WriteFailsAfter = writeFailsAfter;
  auto run = std::make_unique<RunState>(files, Windows1250());
  std::string failure;
  try {
    ordplan::Run(*run, writer);
  } catch (const RunFailure& raised) {
    failure = raised.Kind() + ": " + raised.Message();
    run->ReportFile.Abandon();
  }
  Outcome outcome = Finish(*run, files, run->JobCount);
  outcome.Failure = failure;
  return outcome;
}

// Times of every kind: small ones, negative ones, any 32-bit value, values near the limits.
std::int32_t RandomTime(std::mt19937& random) {
  switch (random() % 10) {
    case 0:
      return static_cast<std::int32_t>(random());
    case 1:
      return -static_cast<std::int32_t>(random() % 100);
    case 2:
      return static_cast<std::int32_t>(random() % 100000);
    case 3:
      return random() % 2 == 0 ? std::numeric_limits<std::int32_t>::max()
                               : std::numeric_limits<std::int32_t>::min();
    default:
      return static_cast<std::int32_t>(random() % 60);
  }
}

char RandomLabel(std::mt19937& random) {
  char label;
  do label = static_cast<char>(random());
  while (label == '\n' || label == '\x1A');
  return label;
}

// Seeded random inputs of 1 to 8 jobs: whole reports, write calls and the search's results are
// those of the plain search (under qemu and the sanitizers, half as many inputs).
TEST(BlockGenerator, WholeRunsEqualThePlainSearch) {
#ifdef ORDPLAN_FEWER_RANDOM_CASES
  constexpr int Runs = 120;
#else
  constexpr int Runs = 240;
#endif
  std::mt19937 random(20261212);
  for (int run = 0; run < Runs; ++run) {
    // Mostly small counts; every tenth run has 7 or 8 jobs (8 fill the table of rows with
    // every job after every set of the others).
    const std::size_t count = run % 10 == 9 ? 7 + random() % 2 : 1 + random() % 6;
    std::vector<JobLine> jobs;
    switch (run % 4) {
      case 0:  // any times
        for (std::size_t i = 0; i < count; ++i) {
          std::int32_t processingTime;
          do processingTime = RandomTime(random);
          while (processingTime == 0);
          jobs.push_back({RandomLabel(random), processingTime, RandomTime(random)});
        }
        break;
      case 1:  // look-alike jobs: the same label and times at several positions
        for (std::size_t i = 0; i < count; ++i) {
          if (i > 0 && random() % 2 == 0) {
            jobs.push_back(jobs[random() % i]);
          } else {
            jobs.push_back({static_cast<char>('A' + random() % 3),
                            1 + static_cast<std::int32_t>(random() % 3),
                            static_cast<std::int32_t>(random() % 8)});
          }
        }
        break;
      case 2:  // fields that widen in some rows only: one long job, or one far-overdue job
        for (std::size_t i = 0; i < count; ++i) {
          jobs.push_back({static_cast<char>('a' + i), 1 + static_cast<std::int32_t>(random() % 20),
                          static_cast<std::int32_t>(random() % 60)});
        }
        jobs[random() % count].processingTime =
            random() % 2 == 0 ? 2000000000 : 46341 + static_cast<std::int32_t>(random() % 100);
        if (random() % 2 == 0) jobs[random() % count].dueDate = -2147483647 - 1;
        break;
      default:  // the benchmark's kind of jobs
        for (std::size_t i = 0; i < count; ++i) {
          const std::int32_t processingTime = 5 + static_cast<std::int32_t>(random() % 16);
          jobs.push_back({static_cast<char>('A' + i), processingTime,
                          processingTime * (2 + static_cast<std::int32_t>(random() % 5))});
        }
    }
    const std::string input = InputText(jobs);
    SCOPED_TRACE(input);
    ExpectSame(WholeRun(input, SearchWriter::Generator), WholeRun(input, SearchWriter::Plain));
    if (testing::Test::HasFatalFailure()) return;
  }
}

// A report of 8 jobs is about 23 MiB: its writes failing at any offset, the generator leaves
// the same report, raises the same failure and leaves the same state as the plain search.
TEST(BlockGenerator, WriteFailuresLeaveWhatThePlainSearchLeaves) {
  const std::string input = InputText({{'A', 12, 40},
                                       {'B', 7, 25},
                                       {'C', 15, 60},
                                       {'D', 9, 30},
                                       {'E', 20, 80},
                                       {'F', 5, 18},
                                       {'G', 2000000000, 55},
                                       {'H', 14, 70}});
  constexpr std::size_t Batch = ReportBuffer::BatchSize;
  std::vector<std::size_t> offsets = {0,
                                      1,
                                      127,
                                      128,
                                      5000,
                                      Batch - 1,
                                      Batch,
                                      Batch + 1,
                                      Batch + 7,
                                      2 * Batch,
                                      2 * Batch + 640,
                                      3 * Batch - 128};
  std::mt19937 random(12);
  for (int i = 0; i < 8; ++i) offsets.push_back(random() % (4 * Batch));
  for (const std::size_t offset : offsets) {
    SCOPED_TRACE(offset);
    const Outcome generated = WholeRun(input, SearchWriter::Generator, offset);
    EXPECT_EQ(generated.Failure, "EInOutError: I/O error 28");
    EXPECT_EQ(generated.Report.size(), offset);
    ExpectSame(generated, WholeRun(input, SearchWriter::Plain, offset));
    if (testing::Test::HasFatalFailure()) return;
  }
}

// The search alone, on a report created beforehand, with the counter starting at `counter`.
struct Search {
  MemoryFileSystem files;
  RunState run;

  Search(const std::vector<JobLine>& jobs, std::int32_t counter,
         const CodePage& codePage = Windows1250())
      : run(files, codePage) {
    run.ReportFile.Bind(u"ordplan.prn");
    run.ReportFile.Create();
    run.JobCount = static_cast<std::int32_t>(jobs.size());
    for (std::int32_t k = 1; k <= std::min(run.JobCount, MaxJobs); ++k) {
      const JobLine& line = jobs[static_cast<std::size_t>(k - 1)];
      Job& job = run.InputJobs[k];
      job.Label = static_cast<unsigned char>(line.label);
      job.ProcessingTime = line.processingTime;
      job.DueDate = line.dueDate;
      job.CriticalRatio = CriticalRatio(line.dueDate, line.processingTime);
    }
    run.SequenceNumber = counter;
    run.BestMeanTardiness = run.BestRmsTardiness = InitialBest;
  }

  // Runs the generator, or the plain search where it declines or `plain` is set; returns
  // whether the generator took the case.
  bool Go(bool plain, Outcome& outcome) {
    bool taken = false;
    try {
      taken = !plain && GeneratePermutationBlocks(run, run.InputJobs, run.PermutationJobs,
                                                  run.SequenceNumber, run.JobCount);
      if (!taken) {
        SearchPermutations(run, 1, run.JobCount, run.InputJobs, run.PermutationJobs,
                           run.SequenceNumber, run.JobCount);
      }
      run.ReportFile.Close();
    } catch (const RunFailure& raised) {
      outcome.Failure = raised.Kind() + ": " + raised.Message();
      run.ReportFile.Abandon();
    }
    const std::string failure = outcome.Failure;
    outcome = Finish(run, files, run.JobCount);
    outcome.Failure = failure;
    return taken;
  }
};

// The number gains a digit inside the search, and the counter may start anywhere the 32-bit
// range leaves room for all the blocks.
TEST(BlockGenerator, NumbersGainingDigits) {
  const std::vector<JobLine> jobs = {{'A', 3, 4}, {'B', 2, 3}, {'C', 4, 12}, {'D', 1, 1}};
  for (const std::int32_t counter : {0, 1, 5, 95, 990, 99999990, 2147483647 - 24}) {
    SCOPED_TRACE(counter);
    Search generated(jobs, counter), plain(jobs, counter);
    Outcome a, b;
    EXPECT_TRUE(generated.Go(false, a));
    plain.Go(true, b);
    EXPECT_EQ(a.SequenceNumber, counter + 24);
    ExpectSame(a, b);
  }
}

// A failure pending when the search starts is raised in its first block, after the same text.
TEST(BlockGenerator, PendingFailureIsRaisedInTheFirstBlock) {
  const std::vector<JobLine> jobs = {{'A', 3, 4}, {'B', 2, 3}, {'C', 4, 12}};
  Search generated(jobs, 1), plain(jobs, 1);
  // Enough text before the search that the first block's first line completes a 128-byte block.
  for (Search* search : {&generated, &plain}) {
    search->run.ReportFile.WriteText(std::u16string(123, u'x'));
    search->run.PendingIo.Record(ErrorAccessDenied);
  }
  Outcome a, b;
  generated.Go(false, a);
  plain.Go(true, b);
  EXPECT_EQ(a.Failure, "EInOutError: File access denied");
  EXPECT_EQ(a.Report, std::string(123, 'x') + "P[1]:");
  EXPECT_EQ(a.SequenceNumber, 1);
  ExpectSame(a, b);
}

// The generator builds a block in place only where the batch has room for the longest block
// and the fixed-size copies past its end. With the batch filled to every length that puts the
// end of one of the search's blocks anywhere from well before the batch's end to exactly on it,
// one byte either side included, the generator writes what the plain search writes, the write
// calls included, and (under the sanitizers) no copy reaches past the batch.
TEST(BlockGenerator, BlocksAtTheEndOfTheBatch) {
  // Blocks of about 330 bytes whose rows widen: the window of fills covers a block's length and
  // the room the generator asks for.
  const std::vector<JobLine> jobs = {
      {'A', 3, 4}, {'B', -2147483647 - 1, 3}, {'C', 4, -2147483647 - 1}};
  constexpr std::size_t Batch = ReportBuffer::BatchSize;
  for (std::size_t fill = Batch - 1000; fill < Batch; ++fill) {
    SCOPED_TRACE(fill);
    Search generated(jobs, 1), plain(jobs, 1);
    for (Search* search : {&generated, &plain}) {
      ReportBuffer& buffer = search->run.ReportFile.Buffer();
      std::memset(buffer.Room(fill), 'x', fill);
      buffer.Commit(fill);
    }
    Outcome a, b;
    ASSERT_TRUE(generated.Go(false, a));
    plain.Go(true, b);
    ExpectSame(a, b);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Cases the generator does not take: it writes nothing and leaves them to the plain search.
TEST(BlockGenerator, DeclinesWhatItDoesNotTake) {
  struct Case {
    const char* name;
    std::int32_t count;
    std::int32_t counter;
  };
  const std::vector<JobLine> three = {{'A', 3, 4}, {'B', 2, 3}, {'C', 4, 12}};
  for (const Case c : {Case{"no jobs", 0, 1}, Case{"negative count", -2, 1},
                       Case{"more than MaxJobs", MaxJobs + 1, 1}, Case{"negative counter", 3, -1},
                       Case{"counter past the 32-bit range", 3, 2147483647 - 5}}) {
    SCOPED_TRACE(c.name);
    Search s(three, c.counter);
    s.run.JobCount = c.count;
    EXPECT_FALSE(GeneratePermutationBlocks(s.run, s.run.InputJobs, s.run.PermutationJobs,
                                           s.run.SequenceNumber, s.run.JobCount));
    EXPECT_EQ(s.run.SequenceNumber, c.counter);
    EXPECT_EQ(s.run.BestMeanTardiness, InitialBest);
    s.run.ReportFile.Close();
    EXPECT_EQ(s.files.Files[u"ordplan.prn"], "");
  }
}

// A code page that writes one character as two bytes.
class TwoByteLabels final : public CodePage {
 public:
  bool DecodeCharacter(std::span<const unsigned char> bytes, char16_t& unit) const override {
    return Windows1250().DecodeCharacter(bytes, unit);
  }
  void Encode(std::u16string_view text, std::string& out) const override {
    for (const char16_t unit : text) {
      if (unit == u'Q') {
        out += "QQ";
      } else {
        Windows1250().Encode(std::u16string_view(&unit, 1), out);
      }
    }
  }
};

TEST(BlockGenerator, DeclinesALabelOfTwoBytes) {
  const TwoByteLabels codePage;
  Search s({{'A', 3, 4}, {'Q', 2, 3}, {'C', 4, 12}}, 1, codePage);
  Outcome outcome;
  EXPECT_FALSE(s.Go(false, outcome));
  EXPECT_NE(outcome.Report.find("P[6]:CQQA\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ordplan
