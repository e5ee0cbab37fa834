#include "report_json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "memory_file_system.h"
#include "plain_report.h"
#include "view_checks.h"

namespace ordplan {
namespace {

ReportView ViewOf(const std::string& input, std::size_t cut = std::string::npos) {
  MemoryFileSystem files;
  files.Files[u"ordplan.prn"] = PlainRunOfInput(input).Text.substr(0, cut);
  std::unique_ptr<OsFile> file;
  files.OpenForReading(u"ordplan.prn", file);
  return MakeReportView("ordplan.prn", ReadReport(*file));
}

TEST(ReportJson, TheExample) {
  const std::string json = ReportJson(ViewOf("3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n"));
  EXPECT_TRUE(IsJson(json)) << json;
  for (const char* expected : {
           "\"report\":\"ordplan.prn\"",
           "\"jobs\":[{\"label\":\"A\",\"processing\":3,\"due\":4,\"critical_ratio\":1.333},"
           "{\"label\":\"B\",\"processing\":2,\"due\":3,\"critical_ratio\":1.500},"
           "{\"label\":\"C\",\"processing\":4,\"due\":12,\"critical_ratio\":3.000}]",
           "\"orders\":6,\"blocks\":6,\"complete\":true,\"consistent\":true",
           "\"given\":{\"order\":\"ABC\",\"positions\":[1,2,3],\"permutation\":1,\"read\":true,"
           "\"total_tardiness\":2,\"total_squared_tardiness\":4,\"mean\":0.667,\"rms\":1.155,"
           "\"better_mean\":1,\"equal_mean\":1,\"better_rms\":1,\"equal_rms\":1,\"late_jobs\":1,"
           "\"max_tardiness\":2,\"mean_flow_time\":5.667}",
           "\"best_mean\":{\"total\":1,\"count\":1,\"first\":3,\"first_orders\":[3]}",
           "\"best_rms\":{\"total\":1,\"count\":1,\"first\":3,\"first_orders\":[3]}",
           "\"EDD\":{\"order\":\"BAC\",\"positions\":[2,1,3],\"permutation\":3,",
           "\"MooreHodgson\":{\"order\":\"BCA\",\"positions\":[2,3,1],\"permutation\":4,",
           "\"LPT\":{\"order\":\"CAB\",\"positions\":[3,1,2],\"permutation\":5,",
           "\"summary\":{\"agrees\":true,\"best_mean\":{\"value\":\"0.333\",\"permutation\":3}",
       }) {
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
  }
  for (const char* key : {"\"SPT\":", "\"CR\":", "\"MinSlack\":", "\"front\":", "\"histograms\":",
                          "\"best_mean_order\":", "\"best_rms_order\":"}) {
    EXPECT_NE(json.find(key), std::string::npos) << key;
  }
}

// Every kind of report gives JSON: labels that need escaping, totals past 2^64 written whole,
// a report cut short, one without jobs.
TEST(ReportJson, EveryKindIsValid) {
  struct Case {
    const char* name;
    std::string input;
    std::size_t cut;
    const char* expected;
  };
  const Case cases[] = {
      {"escaped labels", "3\r\n\"1 2\r\n\\2 3\r\n\t3 1\r\n", std::string::npos,
       "\"order\":\"\\\"\\\\\\u0009\""},
      {"totals past 2^64", "3\r\nA 2147483647 -2147483648\r\nB 2147483647 -2147483648\r\nC 1 0\r\n",
       std::string::npos,
       "\"total_squared_tardiness\":78398662270315921414"},  // 2 (2^32 - 1)^2 + (3 2^31 - 2)^2
      {"cut short", "3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n", 1000,
       "\"blocks\":2,\"complete\":false,\"consistent\":true"},
      {"no jobs", "-3\r\n", std::string::npos, "\"jobs\":[],\"orders\":0,\"blocks\":0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = ReportJson(ViewOf(c.input, c.cut));
    EXPECT_TRUE(IsJson(json)) << json;
    EXPECT_NE(json.find(c.expected), std::string::npos) << json;
  }
}

}  // namespace
}  // namespace ordplan
