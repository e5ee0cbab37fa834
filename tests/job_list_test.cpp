#include "job_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "failure.h"

namespace ordplan {
namespace {

struct RatioCase {
  std::int32_t dueDate;
  std::int32_t processingTime;
  double ratio;
};

TEST(CriticalRatio, TheQuotientRoundedToA64BitSignificandThenToADouble) {
  const RatioCase cases[] = {
      {10, -4, -2.5},
      {1, 3, 1.0 / 3},
      {4, 3, 4.0 / 3},
      {0, 7, 0.0},
      {0, -7, -0.0},
      // Two roundings: one unit in the last place more than a double division gives.
      {115, 2051, std::nextafter(115.0 / 2051.0, 1.0)},
      {2147483647, -2147483647 - 1, -2147483647.0 / 2147483648.0},
      {-2147483647 - 1, 1, -2147483648.0},
  };
  for (const RatioCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.dueDate) + " / " + std::to_string(c.processingTime));
    const double ratio = CriticalRatio(c.dueDate, c.processingTime);
    EXPECT_EQ(ratio, c.ratio);
    EXPECT_EQ(std::signbit(ratio), std::signbit(c.ratio));
  }
}

TEST(CriticalRatio, AZeroProcessingTimeFaults) {
  const auto kindOf = [](std::int32_t dueDate) {
    try {
      CriticalRatio(dueDate, 0);
    } catch (const RunFailure& failure) {
      return failure.Kind() + ": " + failure.Message();
    }
    return std::string("no failure");
  };
  EXPECT_EQ(kindOf(5), "EZeroDivide: Floating point division by zero");
  EXPECT_EQ(kindOf(-5), "EZeroDivide: Floating point division by zero");
  EXPECT_EQ(kindOf(0), "EInvalidOp: Invalid floating point operation");
}

TEST(JobList, PositionsOneToMaxJobs) {
  JobList jobs{};
  jobs[1].Label = u'A';
  jobs[MaxJobs].Label = u'J';
  EXPECT_EQ(jobs.Jobs.front().Label, u'A');
  EXPECT_EQ(jobs.Jobs.back().Label, u'J');
  EXPECT_EQ(jobs[2].ProcessingTime, 0);  // value-initialized: zeros
}

}  // namespace
}  // namespace ordplan
