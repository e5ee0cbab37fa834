#include "dispatch_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job_lines.h"

namespace ordplan {
namespace {

std::string Labels(const std::vector<Job>& jobs, const std::vector<int>& order) {
  std::string labels;
  for (const int position : order)
    labels += static_cast<char>(jobs[static_cast<std::size_t>(position)].Label);
  return labels;
}

// Each rule's order of hand-checked job lists, the labels in the order's sequence.
TEST(DispatchRules, HandCheckedOrders) {
  struct Case {
    const char* name;
    std::vector<JobLine> jobs;
    DispatchRule rule;
    const char* order;
  };
  const std::vector<JobLine> example = {{u'A', 3, 4}, {u'B', 2, 3}, {u'C', 4, 12}};
  const std::vector<JobLine> ties = {{u'A', 2, 5}, {u'B', 1, 5}, {u'C', 2, 3}, {u'D', 1, 5}};
  const Case cases[] = {
      {"example", example, DispatchRule::EDD, "BAC"},
      {"example", example, DispatchRule::SPT, "BAC"},
      {"example", example, DispatchRule::LPT, "CAB"},
      {"example", example, DispatchRule::CR, "ABC"},        // 1.333, 1.5, 3
      {"example", example, DispatchRule::MinSlack, "ABC"},  // slacks 1, 1, 8: a tie keeps A first
      // B ends on time at 2, A late at 5: the longer of B and A goes; C ends at 6.
      {"example", example, DispatchRule::MooreHodgson, "BCA"},
      {"ties keep the input order", ties, DispatchRule::EDD, "CABD"},
      {"ties keep the input order", ties, DispatchRule::SPT, "BDAC"},
      {"ties keep the input order", ties, DispatchRule::LPT, "ACBD"},
      {"ties keep the input order", ties, DispatchRule::CR, "CABD"},        // 1.5, 2.5, 5, 5
      {"ties keep the input order", ties, DispatchRule::MinSlack, "CABD"},  // 1, 3, 4, 4
      // The critical ratio as ordplan computes it: 1/3 and 2/6 are the same double.
      {"equal ratios", {{u'A', 6, 2}, {u'B', 3, 1}, {u'C', 1, 0}}, DispatchRule::CR, "CAB"},
      {"negative times", {{u'A', -4, 10}, {u'B', 6, 3}, {u'C', 2, -1}}, DispatchRule::CR, "ACB"},
      {"slack beyond 32 bits",
       {{u'A', -2147483647 - 1, 2147483647}, {u'B', 1, 0}},
       DispatchRule::MinSlack,
       "BA"},
      // Moore-Hodgson: of two equally long jobs the first in EDD order goes.
      {"equal lengths",
       {{u'A', 2, 3}, {u'B', 2, 3}, {u'C', 2, 4}},
       DispatchRule::MooreHodgson,
       "BCA"},
      // Y goes first (the longest when Y ends late), then X (tied with Z, first in EDD order):
      // the removed jobs follow in EDD order, X before Y.
      {"removed in EDD order",
       {{u'Y', 5, 6}, {u'X', 4, 5}, {u'Z', 4, 7}},
       DispatchRule::MooreHodgson,
       "ZXY"},
      {"all on time", {{u'A', 1, 10}, {u'B', 2, 10}}, DispatchRule::MooreHodgson, "AB"},
      {"one job", {{u'A', 5, 2}}, DispatchRule::MooreHodgson, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << RuleName(c.rule));
    const std::vector<Job> jobs = Jobs(c.jobs);
    EXPECT_EQ(Labels(jobs, RuleOrder(c.rule, jobs)), c.order);
  }
}

TEST(DispatchRules, Names) {
  std::string names;
  for (const DispatchRule rule : DispatchRules) names += std::string(RuleName(rule)) + " ";
  EXPECT_EQ(names, "EDD SPT LPT CR MinSlack MooreHodgson ");
}

}  // namespace
}  // namespace ordplan
