#include "view_properties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "report_page.h"
#include "report_reader.h"

namespace ordplan {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The view fuzzer's corpus (fuzz/view_corpus): every file keeps every property.
TEST(ViewFuzzInputs, CorpusKeepsEveryProperty) {
  std::size_t inputs = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(ORDPLAN_FUZZ_DIR) / "view_corpus")) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(CheckViewInput(Bytes(entry.path())), "");
    ++inputs;
  }
  EXPECT_GT(inputs, 0u);
}

// The checks themselves: contents and outputs that break a property are caught.
TEST(ViewFuzzInputs, BrokenOutcomesAreCaught) {
  ReportContents good;
  good.Count = 3;
  good.Orders = good.Blocks = 6;
  good.Complete = good.Consistent = good.SummaryAgrees = true;
  good.BestMeanLine = good.BestRmsLine = SummaryLine{"0.333", 3};
  ASSERT_EQ(CheckContents(good), "");
  ReportContents moreBlocks = good, completeCut = good, consistentDisagreeing = good,
                 agreeingCut = good, lineZero = good;
  moreBlocks.Blocks = 7;
  completeCut.BestRmsLine.reset();
  consistentDisagreeing.FirstDisagreeingBlock = 2;
  agreeingCut.Complete = false;
  lineZero.Damage = ReportLine{0, "nothing"};
  for (const ReportContents* broken :
       {&moreBlocks, &completeCut, &consistentDisagreeing, &agreeingCut, &lineZero}) {
    EXPECT_NE(CheckContents(*broken), "");
  }
  EXPECT_EQ(CheckOutputs("<p>a</p>", "{}"), "");
  EXPECT_NE(CheckOutputs("<p>a", "{}"), "");
  EXPECT_NE(CheckOutputs("<p>a</p>", "{"), "");
  EXPECT_NE(CheckOutputs(std::string(MaxPageSize, ' '), "{}"), "");
}

}  // namespace
}  // namespace ordplan
