#include "report_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "block_layout.h"
#include "code_page.h"
#include "memory_file_system.h"
#include "order_walk.h"
#include "plain_report.h"

namespace ordplan {
namespace {

// The report ordplan writes for `input`, by the plain reference (plain_report.h).
std::string ReportOf(const std::string& input) {
  const PlainRun run = PlainRunOfInput(input);
  EXPECT_EQ(run.Kind, "") << run.Message;
  return run.Text;
}

ReportContents Read(const std::string& report) {
  MemoryFileSystem files;
  files.Files[u"ordplan.prn"] = report;
  std::unique_ptr<OsFile> file;
  EXPECT_EQ(files.OpenForReading(u"ordplan.prn", file), FileSuccess);
  return ReadReport(*file);
}

// What is not a report, the message it gets ("" when it reads).
std::string Refusal(const std::string& report) {
  try {
    Read(report);
    return "";
  } catch (const NotAReport& problem) {
    return problem.what();
  }
}

// The report's structure found by searching its text: where each permutation block starts and
// where the summary lines do (for labels that cannot form "\r\nP[").
struct Layout {
  std::vector<std::size_t> blockStarts;  // of blocks 1 to N!, then the summary's start
};

Layout LayoutOf(const std::string& report, std::int64_t orders) {
  Layout layout;
  for (std::int64_t k = 1; k <= orders; ++k) {
    layout.blockStarts.push_back(report.find("\r\nP[" + std::to_string(k) + "]:") + 2);
  }
  layout.blockStarts.push_back(report.rfind("\r\n Min. zpozdeni:") + 2);
  return layout;
}

std::int64_t LineOf(const std::string& report, std::size_t offset) {
  std::int64_t line = 1;
  for (std::size_t at = report.find("\r\n"); at != std::string::npos && at + 2 <= offset;
       at = report.find("\r\n", at + 2)) {
    ++line;
  }
  return line;
}

const std::string ThreeJobs = "3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n";

// Whole reports of job lists of every kind read as complete and consistent, the jobs as given.
TEST(ReportReader, CompleteReports) {
  struct Case {
    const char* name;
    std::string input;
    std::int32_t count;
    std::int64_t orders;
    const char* meanLine;  // the first summary line's value and permutation
  };
  const Case cases[] = {
      {"three jobs", ThreeJobs, 3, 6, "0.333 pro 3"},
      {"one job", "1\r\nA 5 9\r\n", 1, 1, "0.000 pro 1"},
      {"equal labels", "2\r\nA 1 1\r\nA 2 1\r\n", 2, 2, "1.000 pro 1"},
      {"no order beats 30000", "1\r\nA 40000 0\r\n", 1, 1, "30000.000 pro 0"},
      {"a negative count", "-3\r\n", -3, 0, "30000.000 pro 0"},
      {"wide fields", "3\r\nA 2147483647 -2147483648\r\nB 46341 0\r\nC -2147483648 5\r\n", 3, 6,
       nullptr},
      {"labels a space, a tab, < and &", "4\r\n 1 2\r\n\t2 3\r\n<3 1\r\n&1 9\r\n", 4, 24, nullptr},
      {"labels CR and LF", "3\r\n\r 1 2\r\n\n 2 3\r\nA 3 1\r\n", 3, 6, nullptr},
      {"labels of Windows-1250", "2\r\n\xE8 1 2\r\n\x8A 2 1\r\n", 2, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report = ReportOf(c.input);
    const ReportContents contents = Read(report);
    EXPECT_EQ(contents.Count, c.count);
    EXPECT_EQ(contents.Orders, c.orders);
    EXPECT_EQ(contents.Blocks, c.orders);
    EXPECT_TRUE(contents.Complete);
    EXPECT_TRUE(contents.Consistent);
    EXPECT_TRUE(contents.SummaryAgrees);
    EXPECT_FALSE(contents.Damage);
    EXPECT_FALSE(contents.CutAt);
    EXPECT_EQ(contents.Bytes, report.size());
    ASSERT_TRUE(contents.BestMeanLine);
    ASSERT_TRUE(contents.BestRmsLine);
    if (c.meanLine != nullptr) {
      EXPECT_EQ(contents.BestMeanLine->Value + " pro " +
                    std::to_string(contents.BestMeanLine->Permutation),
                c.meanLine);
    }
    EXPECT_EQ(contents.Jobs.size(), static_cast<std::size_t>(std::max(c.count, 0)));
  }
  // The jobs as the job list gives them, labels decoded from Windows-1250.
  const ReportContents labels = Read(ReportOf("2\r\n\xE8 1 2\r\n\x8A 2 1\r\n"));
  EXPECT_EQ(labels.Jobs[0].Label, u'\u010D');
  EXPECT_EQ(labels.Jobs[1].Label, u'\u0160');
  const ReportContents wide = Read(ReportOf(cases[5].input));
  EXPECT_EQ(wide.Jobs[0].ProcessingTime, 2147483647);
  EXPECT_EQ(wide.Jobs[0].DueDate, -2147483647 - 1);
  EXPECT_EQ(wide.Jobs[2].ProcessingTime, -2147483647 - 1);
  EXPECT_EQ(wide.Jobs[1].CriticalRatio, 0.0);
}

// Files that are no report of ordplan, or whose block of the given order is damaged: the
// message names the line where the file stops making sense.
TEST(ReportReader, NotAReport) {
  const std::string report = ReportOf(ThreeJobs);
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = report;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string file;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       "line 1: it does not begin with \"Zadany vektor[\" as the block of the given order does"},
      {"another text", "Dear students,\r\nthe exam is on Monday.\r\n",
       "line 1: it does not begin with \"Zadany vektor[\" as the block of the given order does"},
      {"no count", "Zadany vektor[x]:ABC\r\n", "line 1: no job count between \"[\" and \"]:\""},
      {"a count of 11", replaced("[3]:ABC", "[11]:ABCDEFGHIJK"),
       "line 1: a job count of 11, which no complete block of ordplan has"},
      {"a count of 0", "Zadany vektor[0]:\r\n",
       "line 1: a job count of 0, which no complete block of ordplan has"},
      {"a label missing", replaced("[3]:ABC\r\n", "[3]:AB\r\n"), "line 1: more than 3 labels"},
      {"a label 0x1A",
       replaced("]:ABC",
                "]:A\x1A"
                "C"),
       "line 1: a label 0x1A, which ordplan reads as the end of its job list"},
      {"the header changed", replaced("Termin", "Termín"), "line 2: not the column header line"},
      {"a row's label", replaced("\r\n  B ", "\r\n  X "),
       "line 4: not the row of job 2 of the given order"},
      {"a row's completion",
       replaced("         5         2         4", "         6         2         4"),
       "line 4: the row of job 2 does not follow from its processing time and due date as "
       "ordplan computes it"},
      {"a critical ratio", replaced("     1.500", "     1.501"),
       "line 4: the row of job 2 does not follow from its processing time and due date as "
       "ordplan computes it"},
      {"a processing time of 0",
       replaced("  B         2         3     1.500", "  B         0         3     1.500"),
       "line 4: the row of job 2 does not follow from its processing time and due date as "
       "ordplan computes it"},
      {"the last line", replaced("celkove zpozdeni:   0.667", "celkove zpozdeni:   0.668"),
       "line 6: not the last line of the block of the given order: its mean and "
       "root-mean-square tardiness do not follow from the rows"},
      {"cut inside the given order", report.substr(0, 150),
       "line 3: the file ends inside the block of the given order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(c.file), c.message);
  }
}

// A report cut at every byte: before the given order's block ends it is no report; after, it
// holds the whole blocks before the cut, consistent, not complete, cut at the line of the cut.
TEST(ReportReader, CutAtEveryByte) {
  for (const std::string& input : {ThreeJobs, std::string("2\r\nA 1 1\r\nA 2 1\r\n")}) {
    const std::string report = ReportOf(input);
    const ReportContents whole = Read(report);
    const Layout layout = LayoutOf(report, whole.Orders);
    for (std::size_t cut = 0; cut < report.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << "cut at " << cut);
      const std::string file = report.substr(0, cut);
      if (cut < layout.blockStarts.front()) {
        EXPECT_NE(Refusal(file), "");
        continue;
      }
      const ReportContents contents = Read(file);
      const std::int64_t blocks =
          std::count_if(layout.blockStarts.begin() + 1, layout.blockStarts.end(),
                        [&](std::size_t end) { return end <= cut; });
      EXPECT_EQ(contents.Blocks, blocks);
      EXPECT_FALSE(contents.Complete);
      EXPECT_TRUE(contents.Consistent);
      EXPECT_FALSE(contents.SummaryAgrees);
      EXPECT_FALSE(contents.Damage);
      ASSERT_TRUE(contents.CutAt);
      EXPECT_EQ(contents.CutAt->Line, LineOf(report, cut));
    }
  }
}

// Every byte of the permutation blocks changed in turn: the block that holds it is named, at
// the line of the change, either as a block that disagrees with its order (its lines all
// there) or, where the change breaks its lines, as the place where reading stops.
TEST(ReportReader, EveryChangedByteIsFound) {
  const std::string report = ReportOf(ThreeJobs);
  const Layout layout = LayoutOf(report, 6);
  for (std::size_t at = layout.blockStarts.front(); at < layout.blockStarts.back(); ++at) {
    if (report[at] == '\r' || report[at] == '\n') continue;
    SCOPED_TRACE(testing::Message() << "byte " << at << " '" << report[at] << "'");
    std::string changed = report;
    changed[at] = report[at] == '7' ? '8' : '7';
    const std::int64_t block =
        std::upper_bound(layout.blockStarts.begin(), layout.blockStarts.end(), at) -
        layout.blockStarts.begin();
    const std::int64_t line = LineOf(report, at);
    const ReportContents contents = Read(changed);
    EXPECT_FALSE(contents.Consistent && !contents.Damage);
    if (contents.Damage) {
      EXPECT_EQ(contents.Damage->Line, line);
      EXPECT_EQ(contents.Blocks, block - 1);
    } else {
      ASSERT_TRUE(contents.FirstDisagreeingBlock);
      EXPECT_EQ(*contents.FirstDisagreeingBlock, block);
      EXPECT_EQ(contents.FirstDisagreement->Line, line);
      EXPECT_EQ(contents.DisagreeingBlocks, 1);
      EXPECT_EQ(contents.Blocks, 6);
      EXPECT_TRUE(contents.Complete);
      EXPECT_TRUE(contents.SummaryAgrees);
    }
  }
}

// Changes that move the rest of the file: the block that holds one disagrees, and every block
// after it is read where it now stands.
TEST(ReportReader, ChangesThatMoveTheRest) {
  const std::string report = ReportOf(ThreeJobs);
  const Layout layout = LayoutOf(report, 6);
  struct Case {
    const char* name;
    std::size_t at;
    std::size_t removed;
    std::string inserted;
    std::int64_t block;
  };
  const std::size_t rowOfBlock2 = report.find("\r\n  C", layout.blockStarts[1]) + 2;
  const std::size_t numberOfBlock4 = layout.blockStarts[3] + 2;
  const Case cases[] = {
      {"a space more in a row", rowOfBlock2, 0, " ", 2},
      {"a digit less in a row", rowOfBlock2 + 12, 1, "", 2},
      {"a longer block number", numberOfBlock4, 1, "44", 4},
      {"a longer last line", report.find("celkove", layout.blockStarts[5]) + 17, 0, "x", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = report;
    changed.replace(c.at, c.removed, c.inserted);
    const ReportContents contents = Read(changed);
    ASSERT_TRUE(contents.FirstDisagreeingBlock);
    EXPECT_EQ(*contents.FirstDisagreeingBlock, c.block);
    EXPECT_EQ(contents.DisagreeingBlocks, 1);
    EXPECT_EQ(contents.Blocks, 6);
    EXPECT_TRUE(contents.Complete);
    EXPECT_TRUE(contents.SummaryAgrees);
    EXPECT_FALSE(contents.Damage);
  }
  // A row taken out: the next block's first line stands where a row should.
  std::string shorter = report;
  const std::size_t row = report.find("\r\n  A", layout.blockStarts[3]) + 2;
  shorter.erase(row, report.find("\r\n", row) + 2 - row);
  const ReportContents damaged = Read(shorter);
  ASSERT_TRUE(damaged.Damage);
  EXPECT_EQ(damaged.Damage->Line, LineOf(report, report.find("celkove", row)) - 1);
  EXPECT_EQ(damaged.Blocks, 3);
  EXPECT_FALSE(damaged.Complete);
}

// The summary lines as the file holds them: other values, one cut, text after them.
TEST(ReportReader, SummaryLines) {
  const std::string report = ReportOf(ThreeJobs);
  const std::size_t summary = report.find(" Min. zpozdeni:");
  {
    SCOPED_TRACE("another permutation");
    std::string changed = report;
    changed.replace(changed.find("pro 3.permutaci"), 15, "pro 4.permutaci");
    const ReportContents contents = Read(changed);
    EXPECT_TRUE(contents.Complete);
    EXPECT_TRUE(contents.Consistent);
    EXPECT_FALSE(contents.SummaryAgrees);
    EXPECT_EQ(contents.BestMeanLine->Permutation, 4);
    EXPECT_EQ(contents.BestRmsLine->Value, "0.577");
  }
  {
    SCOPED_TRACE("the second line missing");
    const ReportContents contents = Read(report.substr(0, report.find(" Min. kv.")));
    EXPECT_FALSE(contents.Complete);
    ASSERT_TRUE(contents.CutAt);
    EXPECT_EQ(contents.CutAt->Line, LineOf(report, summary) + 1);
    EXPECT_EQ(contents.Blocks, 6);
  }
  {
    SCOPED_TRACE("something else");
    const ReportContents contents = Read(report.substr(0, summary) + "the end\r\n");
    ASSERT_TRUE(contents.Damage);
    EXPECT_EQ(contents.Damage->Line, LineOf(report, summary));
    EXPECT_EQ(contents.Blocks, 6);
  }
  {
    SCOPED_TRACE("text after them");
    const ReportContents contents = Read(report + "more\r\n");
    EXPECT_TRUE(contents.Complete);
    EXPECT_TRUE(contents.SummaryAgrees);
    ASSERT_TRUE(contents.Damage);
    EXPECT_EQ(contents.Damage->Line, LineOf(report, report.size()));
  }
}

// A failed read is the file's failure.
TEST(ReportReader, FailedRead) {
  MemoryFileSystem files;
  files.Files[u"ordplan.prn"] = ReportOf(ThreeJobs);
  std::unique_ptr<OsFile> file;
  ASSERT_EQ(files.OpenForReading(u"ordplan.prn", file), FileSuccess);
  files.ReadError = FileResult::System(5);
  try {
    ReadReport(*file);
    FAIL() << "read";
  } catch (const ReportReadError& error) {
    EXPECT_EQ(error.Result(), FileResult::System(5));
  }
}

// The walk's block lengths add up to the report between the given order's block and the
// summary lines, for fields that fit and fields that widen (the last line's too).
TEST(OrderWalk, BlockLengthsAddUpToTheReport) {
  for (const std::string& input :
       {ThreeJobs, std::string("3\r\nA 2147483647 -2147483648\r\nB 46341 0\r\nC -2147483648 5\r\n"),
        std::string("4\r\nA 30000 0\r\nB 1 1\r\nC 99999 3\r\nD 5 2\r\n"),
        std::string("5\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\nD 5 9\r\nE 1 2\r\n")}) {
    SCOPED_TRACE(input);
    const std::string report = ReportOf(input);
    const ReportContents contents = Read(report);
    const Layout layout = LayoutOf(report, contents.Orders);
    OrderWalk walk(contents.Jobs, EncodedBlockTexts(Windows1250()));
    std::size_t k = 0;
    do {
      ASSERT_EQ(walk.BlockLength(), layout.blockStarts[k + 1] - layout.blockStarts[k])
          << "block " << k + 1;
      ++k;
    } while (walk.Next());
    EXPECT_EQ(static_cast<std::int64_t>(k), contents.Orders);
  }
}

// The walk and the descent visit the same orders with the same totals.
TEST(OrderWalk, DescentVisitsWhatTheWalkSteps) {
  const ReportContents contents =
      Read(ReportOf("5\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\nD -5 9\r\nE 1 -2\r\n"));
  OrderWalk walk(contents.Jobs, EncodedBlockTexts(Windows1250()));
  std::int64_t visited = 0;
  ForEachOrder(JobTerms(contents.Jobs), 120,
               [&](std::int64_t number, std::int64_t tardiness, const UInt128& squares) {
                 EXPECT_EQ(number, walk.Number());
                 EXPECT_EQ(tardiness, walk.TotalTardiness());
                 EXPECT_EQ(squares, walk.TotalSquaredTardiness());
                 walk.Next();
                 ++visited;
               });
  EXPECT_EQ(visited, 120);
  ForEachOrder(JobTerms(contents.Jobs), 7,
               [&](std::int64_t, std::int64_t, const UInt128&) { ++visited; });
  EXPECT_EQ(visited, 127);
}

}  // namespace
}  // namespace ordplan
