#include "report_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dispatch_rules.h"
#include "job_lines.h"

namespace ordplan {
namespace {

// The oracle: every order evaluated on its own, by std::next_permutation over the input
// positions (the search's order), its totals summed job by job.
struct OracleOrder {
  std::vector<int> order;
  std::int64_t tardiness = 0;
  UInt128 squares;
};

std::vector<OracleOrder> EveryOrder(const std::vector<Job>& jobs, std::int64_t limit) {
  std::vector<int> order(jobs.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<OracleOrder> orders;
  do {
    OracleOrder evaluated;
    evaluated.order = order;
    std::int64_t time = 0;
    for (const int position : order) {
      const Job& job = jobs[static_cast<std::size_t>(position)];
      time += job.ProcessingTime;
      const std::int64_t late = time > job.DueDate ? time - job.DueDate : 0;
      evaluated.tardiness += late;
      evaluated.squares = evaluated.squares + Multiply(static_cast<std::uint64_t>(late),
                                                       static_cast<std::uint64_t>(late));
    }
    orders.push_back(evaluated);
  } while (static_cast<std::int64_t>(orders.size()) < limit &&
           std::next_permutation(order.begin(), order.end()));
  return orders;
}

// Whether `value` (the mean when `squared` is false, the root-mean-square of `total` otherwise,
// over n jobs) is at least the histogram's edge i, in exact integers.
bool AtLeastEdge(const Histogram& histogram, std::size_t i, const UInt128& total, std::uint64_t n,
                 bool squared) {
  const std::int64_t edge = histogram.FirstEdge + static_cast<std::int64_t>(i) * histogram.Step;
  if (edge <= 0) return true;
  // total / n >= edge * 10^e, or total / n >= (edge * 10^e)^2: both sides scaled to integers.
  const int exponent = squared ? 2 * histogram.Exponent : histogram.Exponent;
  UInt128 left = total;
  UInt128 right = squared
                      ? Multiply(static_cast<std::uint64_t>(edge), static_cast<std::uint64_t>(edge))
                      : UInt128(static_cast<std::uint64_t>(edge));
  right = right * n;
  for (int k = 0; k < -exponent; ++k) left = left * 10u;
  for (int k = 0; k < exponent; ++k) right = right * 10u;
  return left >= right;
}

void ExpectBinsHold(const Histogram& histogram, const std::vector<OracleOrder>& orders,
                    std::size_t n, bool squared) {
  SCOPED_TRACE(squared ? "root-mean-square histogram" : "mean histogram");
  ASSERT_FALSE(histogram.Counts.empty());
  EXPECT_TRUE(histogram.Step == 1 || histogram.Step == 2 || histogram.Step == 5 ||
              histogram.Step == 10);
  EXPECT_GE(histogram.Exponent, -3);
  std::vector<std::int64_t> counts(histogram.Counts.size(), 0);
  for (const OracleOrder& order : orders) {
    const UInt128 total =
        squared ? order.squares : UInt128(static_cast<std::uint64_t>(order.tardiness));
    std::size_t bin = histogram.Counts.size();
    for (std::size_t i = 0; i < histogram.Counts.size(); ++i) {
      if (AtLeastEdge(histogram, i, total, n, squared) &&
          !AtLeastEdge(histogram, i + 1, total, n, squared)) {
        bin = i;
      }
    }
    ASSERT_LT(bin, histogram.Counts.size()) << "a total outside the bins";
    ++counts[bin];
  }
  EXPECT_EQ(counts, histogram.Counts);
  EXPECT_GT(histogram.Counts.front(), 0);  // no empty bins at either end
  EXPECT_GT(histogram.Counts.back(), 0);
}

// Every figure against the oracle's, over the first `limit` orders.
void ExpectFiguresOfOracle(const ReportFigures& figures, const std::vector<Job>& jobs,
                           std::int64_t limit, const std::vector<std::vector<int>>& asked) {
  const std::vector<OracleOrder> orders = EveryOrder(jobs, limit);
  ASSERT_EQ(figures.Orders, static_cast<std::int64_t>(orders.size()));
  std::int64_t bestMean = INT64_MAX;
  UInt128 bestRms(~std::uint64_t{0}, ~std::uint64_t{0});
  OrderTotals worst;
  for (const OracleOrder& order : orders) {
    bestMean = std::min(bestMean, order.tardiness);
    bestRms = std::min(bestRms, order.squares);
    worst.Tardiness = std::max(worst.Tardiness, order.tardiness);
    worst.SquaredTardiness = std::max(worst.SquaredTardiness, order.squares);
  }
  std::vector<std::int64_t> firstMean, firstRms;
  std::int64_t countMean = 0, countRms = 0;
  for (std::size_t k = 0; k < orders.size(); ++k) {
    const std::int64_t number = static_cast<std::int64_t>(k) + 1;
    if (orders[k].tardiness == bestMean && ++countMean <= 10) firstMean.push_back(number);
    if (orders[k].squares == bestRms && ++countRms <= 10) firstRms.push_back(number);
  }
  EXPECT_EQ(figures.BestMean.Total, UInt128(static_cast<std::uint64_t>(bestMean)));
  EXPECT_EQ(figures.BestMean.Count, countMean);
  EXPECT_EQ(figures.BestMean.First, firstMean);
  EXPECT_EQ(figures.BestRms.Total, bestRms);
  EXPECT_EQ(figures.BestRms.Count, countRms);
  EXPECT_EQ(figures.BestRms.First, firstRms);
  EXPECT_EQ(figures.Worst, worst);

  // The front: every order no other order beats in both, grouped by equal totals.
  std::vector<FrontPoint> front;
  for (std::size_t k = 0; k < orders.size(); ++k) {
    const OracleOrder& a = orders[k];
    const bool beaten = std::any_of(orders.begin(), orders.end(), [&](const OracleOrder& b) {
      return b.tardiness <= a.tardiness && b.squares <= a.squares &&
             (b.tardiness < a.tardiness || b.squares < a.squares);
    });
    if (beaten) continue;
    const OrderTotals totals{a.tardiness, a.squares};
    const auto same = std::find_if(front.begin(), front.end(),
                                   [&](const FrontPoint& point) { return point.Totals == totals; });
    if (same == front.end()) {
      front.push_back(FrontPoint{totals, 1, static_cast<std::int64_t>(k) + 1});
    } else {
      ++same->Count;
    }
  }
  std::sort(front.begin(), front.end(), [](const FrontPoint& a, const FrontPoint& b) {
    return a.Totals.Tardiness < b.Totals.Tardiness;
  });
  ASSERT_EQ(figures.Front.size(), front.size());
  for (std::size_t i = 0; i < front.size(); ++i) {
    EXPECT_EQ(figures.Front[i].Totals, front[i].Totals) << i;
    EXPECT_EQ(figures.Front[i].Count, front[i].Count) << i;
    EXPECT_EQ(figures.Front[i].First, front[i].First) << i;
  }
  EXPECT_FALSE(figures.FrontCut);

  ExpectBinsHold(figures.Mean, orders, jobs.size(), false);
  ExpectBinsHold(figures.Rms, orders, jobs.size(), true);

  ASSERT_EQ(figures.Standings.size(), asked.size());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "standing " << i);
    const Standing& standing = figures.Standings[i];
    const std::vector<OracleOrder> all = EveryOrder(jobs, INT64_MAX);
    const auto self = std::find_if(
        all.begin(), all.end(), [&](const OracleOrder& order) { return order.order == asked[i]; });
    ASSERT_NE(self, all.end());
    EXPECT_EQ(standing.Permutation, self - all.begin() + 1);
    EXPECT_EQ(standing.Totals, (OrderTotals{self->tardiness, self->squares}));
    std::int64_t betterMean = 0, equalMean = 0, betterRms = 0, equalRms = 0;
    for (const OracleOrder& order : orders) {
      betterMean += order.tardiness < self->tardiness;
      equalMean += order.tardiness == self->tardiness;
      betterRms += order.squares < self->squares;
      equalRms += order.squares == self->squares;
    }
    EXPECT_EQ(standing.BetterMean, betterMean);
    EXPECT_EQ(standing.EqualMean, equalMean);
    EXPECT_EQ(standing.BetterRms, betterRms);
    EXPECT_EQ(standing.EqualRms, equalRms);
  }
}

std::vector<std::vector<int>> Asked(const std::vector<Job>& jobs) {
  std::vector<std::vector<int>> asked;
  std::vector<int> given(jobs.size());
  std::iota(given.begin(), given.end(), 0);
  asked.push_back(given);
  for (const DispatchRule rule : DispatchRules) asked.push_back(RuleOrder(rule, jobs));
  return asked;
}

constexpr std::int32_t Min32 = -2147483647 - 1;
constexpr std::int32_t Max32 = 2147483647;

// Job lists with ties, equal labels, due dates of 0 and negative ones, negative processing
// times, fields that widen, one job and seven: the figures of both ways against the oracle,
// over all orders and over the first orders of a cut report.
TEST(ReportFigures, EqualTheOracle) {
  struct Case {
    const char* name;
    std::vector<JobLine> jobs;
  };
  const Case cases[] = {
      {"the example", {{u'A', 3, 4}, {u'B', 2, 3}, {u'C', 4, 12}}},
      {"one job", {{u'A', 5, 2}}},
      {"one job on time", {{u'A', 5, 9}}},
      {"ties everywhere", {{u'A', 2, 2}, {u'A', 2, 2}, {u'B', 2, 2}, {u'C', 2, 2}}},
      {"due dates of 0", {{u'A', 3, 0}, {u'B', 1, 0}, {u'C', 2, 0}, {u'D', 4, 0}}},
      {"negative due dates", {{u'A', 3, -5}, {u'B', 1, 7}, {u'C', 2, -1}, {u'D', 4, 3}}},
      {"negative processing times", {{u'A', -4, 10}, {u'B', 6, 3}, {u'C', 2, 1}, {u'D', -1, 0}}},
      {"all on time", {{u'A', 1, 100}, {u'B', 2, 100}, {u'C', 3, 100}}},
      {"seven jobs",
       {{u'A', 3, 4},
        {u'B', 2, 3},
        {u'C', 4, 12},
        {u'D', 5, 9},
        {u'E', 1, 2},
        {u'F', 6, 30},
        {u'G', 2, 8}}},
      {"widening fields", {{u'A', Max32, Min32}, {u'B', 46341, 0}, {u'C', 2000000000, 5}}},
      {"the largest tardiness",
       {{u'A', Max32, Min32},
        {u'B', Max32, Min32},
        {u'C', Max32, Min32},
        {u'D', Max32, Min32},
        {u'E', Max32, Min32}}},
      {"squares past 2^64", {{u'A', Max32, 0}, {u'B', Max32, 0}, {u'C', Max32, 0}, {u'D', 5, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Job> jobs = Jobs(c.jobs);
    const std::vector<std::vector<int>> asked = Asked(jobs);
    std::int64_t all = 1;
    for (std::size_t k = 2; k <= jobs.size(); ++k) all *= static_cast<std::int64_t>(k);
    for (const std::int64_t limit : {all, std::max<std::int64_t>(1, all / 3), std::int64_t{1}}) {
      SCOPED_TRACE(testing::Message() << "the first " << limit << " orders");
      ExpectFiguresOfOracle(ComputeFigures(jobs, limit, asked), jobs, limit, asked);
      ExpectFiguresOfOracle(ComputeFiguresByWalks(jobs, limit, asked), jobs, limit, asked);
    }
  }
}

// Seeded random job lists of 2 to 6 jobs with small times, where both ways apply: the same
// figures.
TEST(ReportFigures, BothWaysAgree) {
  std::mt19937 random(2026);
  for (int run = 0; run < 60; ++run) {
    std::vector<JobLine> lines;
    const std::size_t count = 2 + random() % 5;
    for (std::size_t k = 0; k < count; ++k) {
      std::int32_t processingTime = static_cast<std::int32_t>(random() % 40) - 5;
      if (processingTime == 0) processingTime = 1;
      lines.push_back({static_cast<char16_t>(u'A' + random() % 3), processingTime,
                       static_cast<std::int32_t>(random() % 120) - 20});
    }
    const std::vector<Job> jobs = Jobs(lines);
    const std::vector<std::vector<int>> asked = Asked(jobs);
    const ReportFigures counted = ComputeFigures(jobs, 100000, asked);
    const ReportFigures walked = ComputeFiguresByWalks(jobs, 100000, asked);
    SCOPED_TRACE(run);
    EXPECT_EQ(counted.BestMean.First, walked.BestMean.First);
    EXPECT_EQ(counted.BestRms.Count, walked.BestRms.Count);
    EXPECT_EQ(counted.Worst, walked.Worst);
    ASSERT_EQ(counted.Front.size(), walked.Front.size());
    for (std::size_t i = 0; i < counted.Front.size(); ++i) {
      EXPECT_EQ(counted.Front[i].Totals, walked.Front[i].Totals);
      EXPECT_EQ(counted.Front[i].Count, walked.Front[i].Count);
      EXPECT_EQ(counted.Front[i].First, walked.Front[i].First);
    }
    EXPECT_EQ(counted.Mean.Counts, walked.Mean.Counts);
    EXPECT_EQ(counted.Rms.Counts, walked.Rms.Counts);
    for (std::size_t i = 0; i < asked.size(); ++i) {
      EXPECT_EQ(counted.Standings[i].BetterRms, walked.Standings[i].BetterRms);
      EXPECT_EQ(counted.Standings[i].EqualMean, walked.Standings[i].EqualMean);
    }
  }
}

TEST(ReportFigures, ScheduleOfAnOrder) {
  const std::vector<Job> jobs = Jobs({{u'A', 3, 4}, {u'B', 2, 3}, {u'C', 4, 12}});
  const Schedule schedule = ScheduleOf(jobs, std::vector<int>{1, 0, 2});  // BAC
  EXPECT_EQ(schedule.Start, (std::vector<std::int64_t>{0, 2, 5}));
  EXPECT_EQ(schedule.Completion, (std::vector<std::int64_t>{2, 5, 9}));
  EXPECT_EQ(schedule.Tardiness, (std::vector<std::int64_t>{0, 1, 0}));
  EXPECT_EQ(schedule.Totals, (OrderTotals{1, UInt128(1)}));
  EXPECT_EQ(schedule.LateJobs, 1);
  EXPECT_EQ(schedule.MaxTardiness, 1);
  EXPECT_EQ(schedule.TotalCompletion, 16);
}

TEST(ReportFigures, EdgesAsDecimals) {
  struct Case {
    std::int64_t edge;
    int exponent;
    const char* text;
  };
  for (const Case c : {Case{0, -3, "0.000"}, Case{5, -3, "0.005"}, Case{1234, -2, "12.34"},
                       Case{2, 0, "2"}, Case{3, 2, "300"}, Case{0, 2, "0"}}) {
    Histogram histogram;
    histogram.FirstEdge = c.edge;
    histogram.Exponent = c.exponent;
    EXPECT_EQ(histogram.EdgeText(0), c.text);
  }
}

}  // namespace
}  // namespace ordplan
