// The usual dispatch rules of single-machine scheduling, whose orders the report view sets
// against every order of the report. Each rule is a stable sort of the input positions: jobs
// that the rule ranks alike keep their input order.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "job_list.h"

namespace ordplan {

enum class DispatchRule {
  EDD,           // earliest due date first
  SPT,           // shortest processing time first
  LPT,           // longest processing time first
  CR,            // smallest critical ratio (due date / processing time, as ordplan computes it)
  MinSlack,      // smallest slack (due date - processing time) first
  MooreHodgson,  // Moore and Hodgson's rule for the fewest late jobs (below)
};

inline constexpr std::array<DispatchRule, 6> DispatchRules = {
    DispatchRule::EDD, DispatchRule::SPT,      DispatchRule::LPT,
    DispatchRule::CR,  DispatchRule::MinSlack, DispatchRule::MooreHodgson};

// The rule's short name: "EDD", "SPT", "LPT", "CR", "MinSlack", "MooreHodgson".
std::string_view RuleName(DispatchRule rule);

// The order the rule gives the jobs: their input positions, counted from 0.
//
// Moore-Hodgson: the jobs are taken in EDD order; whenever the job just taken ends late, the
// job with the longest processing time among those kept so far (the first such in EDD order on
// a tie) is removed, and the completion time goes back by its processing time. The order is
// the kept jobs in EDD order followed by the removed ones in EDD order.
std::vector<int> RuleOrder(DispatchRule rule, std::span<const Job> jobs);

}  // namespace ordplan
