#include "dispatch_rules.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace ordplan {

namespace {

// The input positions sorted stably by `less` on the jobs.
template <typename Less>
std::vector<int> SortedPositions(std::span<const Job> jobs, Less less) {
  std::vector<int> order(jobs.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return less(jobs[static_cast<std::size_t>(a)], jobs[static_cast<std::size_t>(b)]);
  });
  return order;
}

std::int64_t Slack(const Job& job) { return std::int64_t{job.DueDate} - job.ProcessingTime; }

std::vector<int> MooreHodgsonOrder(std::span<const Job> jobs) {
  const std::vector<int> edd = RuleOrder(DispatchRule::EDD, jobs);
  std::vector<int> kept, removed;
  std::int64_t completion = 0;
  for (const int position : edd) {
    const Job& job = jobs[static_cast<std::size_t>(position)];
    kept.push_back(position);
    completion += job.ProcessingTime;
    if (completion > job.DueDate) {
      // max_element keeps the first of equal ones: the first in EDD order.
      const auto longest = std::max_element(kept.begin(), kept.end(), [&](int a, int b) {
        return jobs[static_cast<std::size_t>(a)].ProcessingTime <
               jobs[static_cast<std::size_t>(b)].ProcessingTime;
      });
      completion -= jobs[static_cast<std::size_t>(*longest)].ProcessingTime;
      removed.push_back(*longest);
      kept.erase(longest);
    }
  }
  // Both lists were filled in EDD order, the removed ones in the order of their removal:
  // put those back into EDD order.
  std::sort(removed.begin(), removed.end(), [&edd](int a, int b) {
    return std::find(edd.begin(), edd.end(), a) < std::find(edd.begin(), edd.end(), b);
  });
  kept.insert(kept.end(), removed.begin(), removed.end());
  return kept;
}

}  // namespace

std::string_view RuleName(DispatchRule rule) {
  switch (rule) {
    case DispatchRule::EDD:
      return "EDD";
    case DispatchRule::SPT:
      return "SPT";
    case DispatchRule::LPT:
      return "LPT";
    case DispatchRule::CR:
      return "CR";
    case DispatchRule::MinSlack:
      return "MinSlack";
    case DispatchRule::MooreHodgson:
      break;
  }
  return "MooreHodgson";
}

std::vector<int> RuleOrder(DispatchRule rule, std::span<const Job> jobs) {
  switch (rule) {
    case DispatchRule::EDD:
      return SortedPositions(jobs,
                             [](const Job& a, const Job& b) { return a.DueDate < b.DueDate; });
    case DispatchRule::SPT:
      return SortedPositions(
          jobs, [](const Job& a, const Job& b) { return a.ProcessingTime < b.ProcessingTime; });
    case DispatchRule::LPT:
      return SortedPositions(
          jobs, [](const Job& a, const Job& b) { return a.ProcessingTime > b.ProcessingTime; });
    case DispatchRule::CR:
      return SortedPositions(
          jobs, [](const Job& a, const Job& b) { return a.CriticalRatio < b.CriticalRatio; });
    case DispatchRule::MinSlack:
      return SortedPositions(jobs, [](const Job& a, const Job& b) { return Slack(a) < Slack(b); });
    case DispatchRule::MooreHodgson:
      break;
  }
  return MooreHodgsonOrder(jobs);
}

}  // namespace ordplan
