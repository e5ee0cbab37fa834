#include "block_layout.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "code_page.h"
#include "evaluation.h"
#include "memory_file_system.h"
#include "run_state.h"

namespace ordplan {
namespace {

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// A report writer over an in-memory file, for the plain pieces.
struct Writer {
  MemoryFileSystem files;
  PendingIoResult pending;
  OutputTextFile report{files, Windows1250(), pending};

  Writer() {
    report.Bind(u"ordplan.prn");
    report.Create();
  }
  std::string Text() {
    report.Close();
    return files.Files[u"ordplan.prn"];
  }
};

// A job placed after `before`, the completion of the jobs before it.
Job Placed(char16_t label, std::int32_t processingTime, std::int32_t dueDate, std::int64_t before) {
  Job job{};
  job.Label = label;
  job.ProcessingTime = processingTime;
  job.DueDate = dueDate;
  job.CriticalRatio = CriticalRatio(dueDate, processingTime);
  PlaceJob(job, before);
  return job;
}

TEST(BlockLayout, PlainPiecesOfABlockAndTheSummary) {
  Writer w;
  WriteBlockNumber(w.report, GivenOrderLabel, 3);
  for (const char16_t label : {u'A', u'B', u'C'}) WriteOrderLabel(w.report, label);
  w.report.WriteLineEnd();
  WriteColumnHeaderLine(w.report);
  WriteRow(w.report, Placed(u'B', 2, 3, 3));
  WriteLastLine(w.report, 2.0 / 3, 1.1547005383792515);
  WriteSummaryLine(w.report, BestMeanTitle, 1.0 / 3, 3);
  WriteSummaryLine(w.report, BestRmsTitle, InitialBest, 0);
  EXPECT_EQ(w.Text(),
            "Zadany vektor[3]:ABC\r\n"
            "Uloha  \tCelk. cas  Termin    CR   Dokoncen\xED  Zpozdeni   Kv.zpoz.\r\n"
            "  B         2         3     1.500         5         2         4\r\n"
            "celkove zpozdeni:   0.667  kva. odchylka:   1.155\r\n"
            " Min. zpozdeni:   0.333 pro 3.permutaci\r\n"
            " Min. kv.zpozdeni:30000.000 pro 0.permutaci\r\n");
}

// The column header is 64 characters; in Windows-1250 its one accented letter is one byte.
TEST(BlockLayout, EncodedTexts) {
  const EncodedBlockTexts texts(Windows1250());
  EXPECT_EQ(ColumnHeader.size(), 64u);
  EXPECT_EQ(texts.ColumnHeaderLine,
            "Uloha  \tCelk. cas  Termin    CR   Dokoncen\xED  Zpozdeni   Kv.zpoz.\r\n");
  EXPECT_EQ(texts.GivenOrderLabel + texts.NumberOpen + "3" + texts.NumberClose,
            "Zadany vektor[3]:");
  EXPECT_EQ(texts.PermutationLabel, "P");
  EXPECT_EQ(texts.MeanTitle + "|" + texts.RmsTitle, "celkove zpozdeni:|  kva. odchylka:");
  EXPECT_EQ(texts.BestMeanTitle + "|" + texts.BestRmsTitle + "|" + texts.SummaryBy + "|" +
                texts.SummaryEnd,
            " Min. zpozdeni:| Min. kv.zpozdeni:| pro |.permutaci");
}

// A row written in bytes is the row the plain writer writes, for values that fit their fields
// and for each value that widens its field the most; the longest texts are the bounds.
TEST(BlockLayout, RowInBytesIsThePlainRow) {
  struct Case {
    const char* name;
    Job job;
    std::size_t start;  // the length of the fields up to the completion
    std::size_t end;    // from the completion on, with the line end
  };
  const Case cases[] = {
      {"fitting fields", Placed(u'A', 3, 4, 0), 33, 32},
      {"a space as its label", Placed(u' ', 3, 4, 0), 33, 32},
      // The widest row start: a due date of -2^31, an 11-character critical ratio.
      {"the longest critical ratio", Placed(u'A', 1, Min32, 0), 39, 41},
      {"the longest completion", Placed(u'A', Min32, Max32, 9 * std::int64_t{Min32}), 34,
       MaxCompletionText + 22},
      {"the longest tardiness and square", Placed(u'A', Max32, Min32, 9 * std::int64_t{Max32}), 34,
       MaxTardinessText + MaxSquaredTardinessText + 13},
      {"a square that widens only its own field", Placed(u'A', 100000, 0, 0), 33, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    WriteRow(w.report, c.job);
    const std::string plain = w.Text();
    std::string label;
    Windows1250().Encode(std::u16string_view(&c.job.Label, 1), label);
    char start[2 * MaxFieldText], end[3 * MaxFieldText];
    const std::size_t startLength = FormatRowStart(label, c.job, start);
    const std::size_t endLength = FormatRowEnd(c.job, end);
    EXPECT_EQ(std::string(start, startLength) + std::string(end, endLength), plain);
    EXPECT_EQ(startLength, c.start);
    EXPECT_EQ(endLength, c.end);
    EXPECT_LE(startLength, MaxRowStartText);
    EXPECT_LE(endLength, MaxRowEndText);
  }
}

TEST(BlockLayout, LastLineValues) {
  struct Case {
    double value;
    const char* field;
  };
  const Case cases[] = {
      {2.0 / 3, "   0.667"},
      {9999.9996, "10000.000"},
      {34359738367.0, "34359738367.000"},  // the largest tardiness below 2^35
  };
  for (const Case& c : cases) {
    char out[MaxFieldText];
    const std::size_t length = FormatLastLineValue(c.value, out);
    EXPECT_EQ(std::string(out, length), c.field);
    EXPECT_LE(length, MaxLastLineValueField);
  }
  EXPECT_EQ(MaxLastLineValueField, std::string("34359738367.000").size());
}

// The bound of a permutation block holds for blocks of every size with the longest rows the
// jobs can make and the longest number.
TEST(BlockLayout, MaxPermutationBlockBoundsEveryBlock) {
  const EncodedBlockTexts texts(Windows1250());
  struct Case {
    const char* name;
    std::int32_t processingTime;
    std::int32_t dueDate;
  };
  for (const Case& c : {Case{"longest critical ratios", 1, Min32},
                        Case{"longest tardiness and squares", Max32, Min32},
                        Case{"longest completions", Min32, Max32}}) {
    for (int n = 1; n <= MaxJobs; ++n) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << n << " jobs");
      Writer w;
      WriteBlockNumber(w.report, PermutationLabel, Min32);
      JobList jobs{};
      std::int64_t completion = 0;
      std::size_t longestStart = 0;
      for (std::int32_t k = 1; k <= n; ++k) {
        WriteOrderLabel(w.report, u'x');
        jobs[k] = Placed(u'x', c.processingTime, c.dueDate, completion);
        completion = jobs[k].Completion;
        char start[2 * MaxFieldText];
        longestStart = std::max(longestStart, FormatRowStart("x", jobs[k], start));
      }
      w.report.WriteLineEnd();
      WriteColumnHeaderLine(w.report);
      for (std::int32_t k = 1; k <= n; ++k) WriteRow(w.report, jobs[k]);
      WriteLastLine(w.report, 34359738367.0, 34359738367.0);
      EXPECT_LE(w.Text().size(), texts.MaxPermutationBlock(n, longestStart));
    }
  }
}

}  // namespace
}  // namespace ordplan
