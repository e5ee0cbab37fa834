// Whole runs of the built ordplan-view, each in a fresh temporary directory, over the golden
// reports of tests/runs.
//
// Usage: ordplan_view_run_tests EXECUTABLE [WRAPPER...]; a wrapper such as wine or qemu is put
// in front of the executable. Where xmllint is installed, every page it writes is checked by
// that XML parser.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "whole_run.h"

namespace {

namespace fs = std::filesystem;
using whole_run::Outcome;
using whole_run::ReadFile;
using whole_run::Runs;
using whole_run::WriteFile;

std::vector<std::string> Command;  // the wrapper, then the executable

class RunDirectory : public whole_run::RunDirectory {
 public:
  RunDirectory() : whole_run::RunDirectory("ordplan-view-run-") {}

  Outcome View(const std::vector<std::string>& arguments = {}) const {
    std::vector<std::string> command = Command;
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command);
  }

  // The names of the files here, sorted, joined by spaces.
  std::string Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
  }
};

// Whether xmllint, where it is installed, reads `page` as well-formed XML.
::testing::AssertionResult WellFormed(const fs::path& page) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return ::testing::AssertionSuccess();
  const std::string check = "xmllint --noout '" + page.string() + "' 2>&1";
  const int status = std::system(check.c_str());
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "xmllint finds " << page << " malformed";
}

std::string Golden(const char* name) { return ReadFile(Runs() / (std::string(name) + ".prn")); }

// The page of every golden report: exit code 0, nothing printed, the page well-formed and
// beside the report, which is left as it was.
TEST(ViewRun, PagesOfTheGoldenReports) {
  struct Case {
    const char* name;
    const char* shown;
  };
  for (const Case c :
       {Case{"three_jobs", "rank 2 of 6, top 33.3%"}, Case{"one_job", "rank 1 of 1"},
        Case{"two_equal_labels", "First best mean"}, Case{"negative_count", "had no jobs"},
        Case{"never_beats_initial_best", "30000.000 pro 0.permutaci"},
        Case{"equal_orders", "orders reach the smallest mean tardiness"},
        Case{"wide_fields", "Complete and consistent"}}) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    WriteFile(dir / "ordplan.prn", Golden(c.name));
    const Outcome outcome = dir.View();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(dir.Files(), "ordplan.html ordplan.prn");
    EXPECT_EQ(ReadFile(dir / "ordplan.prn"), Golden(c.name));
    const std::string page = ReadFile(dir / "ordplan.html");
    EXPECT_NE(page.find(c.shown), std::string::npos) << c.shown;
    EXPECT_TRUE(WellFormed(dir / "ordplan.html"));
  }
}

TEST(ViewRun, NamedFilesJsonHelpAndVersion) {
  RunDirectory dir;
  WriteFile(dir / "old report.prn", Golden("three_jobs"));
  WriteFile(dir / "ordplan.txt", "kept");
  Outcome outcome = dir.View({"old report.prn", "p\xC3\xA1ge.html"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
  EXPECT_EQ(dir.Files(), "old report.prn ordplan.txt p\xC3\xA1ge.html");
  EXPECT_TRUE(WellFormed(dir / "p\xC3\xA1ge.html"));

  outcome = dir.View({"--json", "old report.prn"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
  EXPECT_TRUE(
      outcome.standardOutput.starts_with("{\"report\":\"old report.prn\",\"job_count\":3,"));
  EXPECT_NE(outcome.standardOutput.find(
                "\"given\":{\"order\":\"ABC\",\"positions\":[1,2,3],\"permutation\":1,"),
            std::string::npos);
  EXPECT_EQ(outcome.standardError, "");

  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    outcome = dir.View({option});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_TRUE(outcome.standardOutput.starts_with(
        option == std::string("--help") ? "Usage: ordplan-view" : "ordplan-view "));
  }
  EXPECT_EQ(dir.Files(), "old report.prn ordplan.txt p\xC3\xA1ge.html");
  EXPECT_EQ(ReadFile(dir / "ordplan.txt"), "kept");
}

// A report cut short still gives its page, which says so.
TEST(ViewRun, ReportCutShort) {
  RunDirectory dir;
  WriteFile(dir / "ordplan.prn", Golden("three_jobs").substr(0, 1000));
  const Outcome outcome = dir.View();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
  EXPECT_NE(ReadFile(dir / "ordplan.html").find("This report is cut short: it holds 2 of the 6"),
            std::string::npos);
  EXPECT_TRUE(WellFormed(dir / "ordplan.html"));
}

// Each failure: one line on standard error naming the file, its exit code, and no page; an
// earlier page stays as it was.
TEST(ViewRun, Failures) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> report;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"no report",
       {},
       std::nullopt,
       1,
       "ordplan-view: ordplan.prn: no such file; run ordplan first to write the report\n"},
      {"not a report",
       {},
       "Hello.\r\n",
       1,
       "ordplan-view: ordplan.prn: not a report of ordplan: line 1: it does not begin with "
       "\"Zadany vektor[\" as the block of the given order does\n"},
      {"an empty report",
       {},
       "",
       1,
       "ordplan-view: ordplan.prn: not a report of ordplan: the file is empty\n"},
      {"a directory", {"."}, std::nullopt, 1, "ordplan-view: .: cannot read it: access denied\n"},
      // The system's own words for the failure end the line.
      {"a page in no directory",
       {"ordplan.prn", "missing/page.html"},
       Golden("three_jobs"),
       1,
       "ordplan-view: missing/page.html: cannot write the page: its new file "
       "missing/page.html.1.tmp cannot be made: "},
      {"an unknown option",
       {"--pdf"},
       std::nullopt,
       2,
       "ordplan-view: unknown option --pdf (ordplan-view --help shows the usage)\n"},
      {"the page as the job list",
       {"ordplan.prn", "ordplan.txt"},
       std::nullopt,
       2,
       "ordplan-view: the page ordplan.txt would take the name of ordplan's own files "
       "(ordplan-view --help shows the usage)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    if (c.report) WriteFile(dir / "ordplan.prn", *c.report);
    WriteFile(dir / "ordplan.html", "an earlier page");
    const std::string before = dir.Files();
    const Outcome outcome = dir.View(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.standardOutput, "");
    const std::string message = c.message;
    EXPECT_EQ(outcome.standardError.substr(
                  0, message.ends_with(": ") ? message.size() : std::string::npos),
              message);
    EXPECT_TRUE(outcome.standardError.ends_with("\n"));
    EXPECT_EQ(dir.Files(), before);
    EXPECT_EQ(ReadFile(dir / "ordplan.html"), "an earlier page");
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Command = whole_run::ProgramCommand(argc, argv);
  return Command.empty() ? 2 : RUN_ALL_TESTS();
}
