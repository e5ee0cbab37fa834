#include "plain_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ordplan {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

const std::string Header =
    "Uloha  \tCelk. cas  Termin    CR   Dokoncen\xED  Zpozdeni   Kv.zpoz.\r\n";

// The reference writes the golden reports of the whole-run tests byte for byte.
TEST(PlainRunOfInput, WritesTheGoldenReports) {
  std::size_t compared = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(ORDPLAN_RUNS_DIR)) {
    fs::path golden = entry.path();
    if (golden.extension() != ".prn") continue;
    SCOPED_TRACE(golden.string());
    const PlainRun run = PlainRunOfInput(ReadFile(fs::path(golden).replace_extension(".txt")));
    EXPECT_EQ(run.Kind, "");
    EXPECT_EQ(run.Text, ReadFile(golden));
    ++compared;
  }
  EXPECT_GE(compared, 7u);
}

TEST(PlainRunOfInput, EndsWhereTheRunFails) {
  struct Case {
    const char* input;
    std::string text;
    const char* kind;
    const char* message;
  };
  const Case cases[] = {
      {"", "Zadany vektor[0]:\r\n" + Header, "EInvalidOp", "Invalid floating point operation"},
      {"0\r\nA 1 1\r\n", "Zadany vektor[0]:\r\n" + Header, "EInvalidOp",
       "Invalid floating point operation"},
      {"three\r\n", "", "EInOutError", "Invalid numeric input"},
      {"2\r\nA 1 1\r\nB x 1\r\n", "", "EInOutError", "Invalid numeric input"},
      {"1\r\nA 0 5\r\n", "", "EZeroDivide", "Floating point division by zero"},
      {"2\r\nA 1 1\r\n", "", "EInvalidOp", "Invalid floating point operation"},
      {"11\r\n", "", "ERangeError", "Job count 11 exceeds the maximum of 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const PlainRun run = PlainRunOfInput(c.input);
    EXPECT_EQ(run.Text, c.text);
    EXPECT_EQ(run.Kind, c.kind);
    EXPECT_EQ(run.Message, c.message);
  }
}

// The search's blocks in lexicographic order of input positions, each with its own rows, and
// the summary naming the first block that reached each best value.
TEST(PlainRunOfJobs, BlocksOfEveryOrderAndTheSummary) {
  Job a{}, b{};
  a.Label = u'A';
  a.ProcessingTime = 1;
  a.DueDate = 1;
  a.CriticalRatio = 1;
  b.Label = u'\u010D';  // č, 0xE8 in Windows-1250
  b.ProcessingTime = 2;
  b.DueDate = 1;
  b.CriticalRatio = 0.5;
  const Job jobs[] = {a, b};
  const PlainRun run = PlainRunOfJobs(2, jobs);
  EXPECT_EQ(run.Kind, "");
  const std::string inInputOrder =
      "A\xE8\r\n" + Header +
      "  A         1         1     1.000         1         0         0\r\n"
      "  \xE8         2         1     0.500         3         2         4\r\n"
      "celkove zpozdeni:   1.000  kva. odchylka:   1.414\r\n";
  const std::string reversed =
      "\xE8"
      "A\r\n" +
      Header +
      "  \xE8         2         1     0.500         2         1         1\r\n"
      "  A         1         1     1.000         3         2         4\r\n"
      "celkove zpozdeni:   1.500  kva. odchylka:   1.581\r\n";
  EXPECT_EQ(run.Text, "Zadany vektor[2]:" + inInputOrder + "P[1]:" + inInputOrder +
                          "P[2]:" + reversed + " Min. zpozdeni:   1.000 pro 1.permutaci\r\n" +
                          " Min. kv.zpozdeni:   1.414 pro 1.permutaci\r\n");
}

}  // namespace
}  // namespace ordplan
