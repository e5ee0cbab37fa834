#include "report_view.h"

#include <numeric>

#include "evaluation.h"
#include "extended.h"
#include "fields.h"
#include "order_numbering.h"
#include "view_text.h"

namespace ordplan {

namespace {

std::string ThreeDecimals(double value) {
  char text[MaxFieldText];
  return std::string(text, FormatFixed(value, 0, 3, text));
}

std::string RuleDescription(DispatchRule rule) {
  switch (rule) {
    case DispatchRule::EDD:
      return "earliest due date first";
    case DispatchRule::SPT:
      return "shortest processing time first";
    case DispatchRule::LPT:
      return "longest processing time first";
    case DispatchRule::CR:
      return "smallest critical ratio (due date / processing time) first";
    case DispatchRule::MinSlack:
      return "smallest slack (due date - processing time) first";
    case DispatchRule::MooreHodgson:
      break;
  }
  return "Moore-Hodgson: EDD, the longest job dropped whenever one ends late, dropped jobs last";
}

std::vector<int> OrderOf(std::int64_t number, std::size_t jobs) {
  std::vector<int> order(jobs);
  OrderOfNumber(number, order);
  return order;
}

}  // namespace

const MarkedOrder* ReportView::Find(const std::string& key) const {
  for (const MarkedOrder& marked : Marked) {
    if (marked.Key == key) return &marked;
  }
  return nullptr;
}

std::string MeanText(std::int64_t totalTardiness, std::size_t jobs) {
  return ThreeDecimals(
      MeanTardiness(static_cast<double>(totalTardiness), static_cast<std::int32_t>(jobs)));
}

std::string RmsText(const UInt128& totalSquares, std::size_t jobs) {
  return ThreeDecimals(RmsTardiness(NearestDouble(totalSquares), static_cast<std::int32_t>(jobs)));
}

std::string OrderLabels(const std::vector<Job>& jobs, const std::vector<int>& order) {
  std::string text;
  for (const int position : order)
    text += VisibleLabel(jobs[static_cast<std::size_t>(position)].Label);
  return text;
}

std::string OrderPositions(const std::vector<int>& order) {
  std::string text;
  for (const int position : order)
    text += (text.empty() ? "" : ", ") + std::to_string(position + 1);
  return text;
}

ReportView MakeReportView(std::string reportName, ReportContents contents) {
  ReportView view;
  view.ReportName = std::move(reportName);
  view.Contents = std::move(contents);
  const std::vector<Job>& jobs = view.Contents.Jobs;
  if (jobs.empty()) return view;

  std::vector<std::vector<int>> asked;
  std::vector<int> given(jobs.size());
  std::iota(given.begin(), given.end(), 0);
  asked.push_back(given);
  for (const DispatchRule rule : DispatchRules) asked.push_back(RuleOrder(rule, jobs));
  view.Figures = ComputeFigures(jobs, view.Contents.Blocks, asked);

  const auto mark = [&](std::string key, std::string name, std::string description,
                        const Standing& place) {
    MarkedOrder marked;
    marked.Key = std::move(key);
    marked.Name = std::move(name);
    marked.Description = std::move(description);
    marked.Place = place;
    marked.Read = place.Permutation <= view.Contents.Blocks;
    marked.Plan = ScheduleOf(jobs, place.Order);
    view.Marked.push_back(std::move(marked));
  };
  mark("given", "Given order", "the jobs in the order of the job list", view.Figures.Standings[0]);
  const ReportFigures& figures = view.Figures;
  if (figures.BestMean.Count > 0) {
    // The first orders of the best totals: rank 1 of their kind, with every order that ties.
    for (const bool rms : {false, true}) {
      const Best& best = rms ? figures.BestRms : figures.BestMean;
      Standing place;
      place.Permutation = best.First.front();
      place.Order = OrderOf(place.Permutation, jobs.size());
      place.Totals = ScheduleOf(jobs, place.Order).Totals;
      (rms ? place.EqualRms : place.EqualMean) = best.Count;
      mark(rms ? "best_rms" : "best_mean", rms ? "First best RMS" : "First best mean",
           rms ? "the first order with the smallest root-mean-square tardiness"
               : "the first order with the smallest mean tardiness",
           place);
      view.Marked.back().Ranked = false;
    }
  }
  for (std::size_t r = 0; r < DispatchRules.size(); ++r) {
    mark(std::string(RuleName(DispatchRules[r])), std::string(RuleName(DispatchRules[r])),
         RuleDescription(DispatchRules[r]), figures.Standings[r + 1]);
  }
  return view;
}

}  // namespace ordplan
