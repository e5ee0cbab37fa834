#include "report_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "memory_file_system.h"
#include "plain_report.h"
#include "view_checks.h"

namespace ordplan {
namespace {

ReportView ViewOf(std::string report) {
  MemoryFileSystem files;
  files.Files[u"ordplan.prn"] = std::move(report);
  std::unique_ptr<OsFile> file;
  files.OpenForReading(u"ordplan.prn", file);
  return MakeReportView("ordplan.prn", ReadReport(*file));
}

std::string ReportOf(const std::string& input) { return PlainRunOfInput(input).Text; }

const std::string ThreeJobs = "3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n";

// Each state of a report shows what the figures cover, and the page is whole.
TEST(ReportPage, StatesAndFigures) {
  const std::string report = ReportOf(ThreeJobs);
  std::string changedBlock = report;
  changedBlock.replace(changedBlock.find("         7", changedBlock.find("P[2]")), 10,
                       "         8");
  std::string changedSummary = report;
  changedSummary.replace(changedSummary.find("pro 3."), 6, "pro 4.");
  struct Case {
    const char* name;
    std::string report;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"complete",
       report,
       {"Complete and consistent: all 6 orders are in the report", "rank 2 of 6, top 33.3%",
        "The jobs", "1.333", "Given order", "First best mean", "MooreHodgson", "P[4]", "BCA",
        "1 order reaches the smallest mean tardiness, 0.333 (total 1): P[3]",
        "Mean tardiness of the orders", "RMS tardiness of the orders", "late jobs 1",
        "mean flow time 5.667", "Gantt chart of EDD: P[3] BAC", "0.333 pro 3.permutaci"}},
      {"cut short",
       report.substr(0, 1000),
       {"This report is cut short: it holds 2 of the 6 permutation blocks whole.",
        "Every figure below covers those 2 orders only.", "its block is not among those read"}},
      {"a block that disagrees",
       changedBlock,
       {"Not consistent: block P[2] (line 16) is not the block ordplan writes for its order"}},
      {"a summary that disagrees",
       changedSummary,
       {"The report&#39;s summary lines are not what ordplan writes for these jobs."}},
      {"no jobs", ReportOf("-3\r\n"), {"The job list had no jobs (job count -3)"}},
      {"a negative processing time",
       ReportOf("2\r\nA -4 10\r\nB 6 3\r\n"),
       {"No Gantt chart: a processing time is negative (-4)"}},
      {"labels to escape", ReportOf("2\r\n<1 2\r\n&2 3\r\n"), {"&lt;&amp;", "&amp;&lt;"}},
      {"no value below 30000",
       ReportOf("2\r\nA 2147483647 -2147483648\r\nB 46341 0\r\n"),
       {"No order&#39;s mean tardiness is below 30000, the value ordplan&#39;s search starts from, "
        "so the report&#39;s summary line names permutation 0 and 30000.000",
        "The smallest RMS tardiness, 3037033267.481, is first reached by P[2]."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = ReportPage(ViewOf(c.report), "9.9.9");
    for (const std::string& text : c.shown) EXPECT_NE(page.find(text), std::string::npos) << text;
    EXPECT_EQ(UnbalancedTag(page), "");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\""));
    EXPECT_NE(page.find("ordplan-view 9.9.9"), std::string::npos);
    for (const char* absent : {"<script", "http://", "https://", "@import", "url(http"}) {
      // The only addresses are the XML namespaces.
      std::string stripped = page;
      for (const char* name : {"http://www.w3.org/1999/xhtml", "http://www.w3.org/2000/svg"}) {
        for (std::size_t at; (at = stripped.find(name)) != std::string::npos;)
          stripped.erase(at, std::string(name).size());
      }
      EXPECT_EQ(stripped.find(absent), std::string::npos) << absent;
    }
  }
}

// Ten jobs: 3,628,800 orders, and the page still under 1 MB.
TEST(ReportPage, TenJobsStaySmall) {
  ReportContents contents;
  contents.Count = 10;
  const std::int32_t times[10][2] = {{12, 40}, {7, 25},  {15, 60}, {9, 30}, {20, 80},
                                     {5, 18},  {11, 55}, {14, 70}, {8, 35}, {16, 90}};
  for (int k = 0; k < 10; ++k) {
    Job job{};
    job.Label = static_cast<char16_t>(u'A' + k);
    job.ProcessingTime = times[k][0];
    job.DueDate = times[k][1];
    job.CriticalRatio = CriticalRatio(job.DueDate, job.ProcessingTime);
    contents.Jobs.push_back(job);
  }
  contents.Orders = contents.Blocks = 3628800;
  contents.Complete = contents.SummaryAgrees = true;
  const std::string page = ReportPage(MakeReportView("ordplan.prn", contents), "1.0.0");
  EXPECT_LT(page.size(), MaxPageSize);
  EXPECT_EQ(UnbalancedTag(page), "");
  EXPECT_NE(page.find("rank 824,346 of 3,628,800"), std::string::npos);
}

}  // namespace
}  // namespace ordplan
