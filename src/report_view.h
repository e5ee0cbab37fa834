// What the report view shows of a report: the report as read, its figures, and the orders it
// marks (the given order, the first best orders, the orders of the dispatch rules) with their
// schedules. The page (report_page.h) and the JSON (report_json.h) both show this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dispatch_rules.h"
#include "report_figures.h"
#include "report_reader.h"

namespace ordplan {

struct MarkedOrder {
  std::string Key;          // "given", "best_mean", "best_rms", or the rule's name
  std::string Name;         // as a person reads it: "Given order", "EDD", ...
  std::string Description;  // what it is
  Standing Place;           // its number, its totals, and its standing among the orders read
  bool Ranked = true;       // Place's counts are known (not for the best orders: see below)
  bool Read = true;         // its block is among the blocks read
  Schedule Plan;
};

struct ReportView {
  std::string ReportName;  // as given on the command line, in UTF-8
  ReportContents Contents;
  ReportFigures Figures;
  std::vector<MarkedOrder> Marked;  // the given order, the first best orders, the rules

  std::size_t JobCount() const { return Contents.Jobs.size(); }
  const MarkedOrder* Find(const std::string& key) const;
};

// The view of a report as read. The first best-mean and best-RMS orders are marked with their
// totals; their standings are known for their own kind (rank 1, the orders that tie), not
// counted for the other kind (Ranked false).
ReportView MakeReportView(std::string reportName, ReportContents contents);

// The report's own text of an order's mean and root-mean-square tardiness: the value ordplan
// computes from the totals (as doubles, as the report adds them) with 3 decimals.
std::string MeanText(std::int64_t totalTardiness, std::size_t jobs);
std::string RmsText(const UInt128& totalSquares, std::size_t jobs);

// An order's labels in a row as a person reads them (VisibleLabel), and the input positions
// from 1 ("2, 1, 3").
std::string OrderLabels(const std::vector<Job>& jobs, const std::vector<int>& order);
std::string OrderPositions(const std::vector<int>& order);

}  // namespace ordplan
