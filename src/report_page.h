// The report view's page: one self-contained HTML file (inline CSS and SVG, no script, no
// font, nothing fetched) that a person reads at a glance, on a desktop, on a phone-sized screen
// or printed. It shows, in English:
//   - the report's state: complete or cut short (whole blocks read of N!), consistent or the
//     first block that disagrees with its jobs, whether its summary lines agree, and a banner
//     wherever the figures cover fewer than all orders;
//   - the jobs (label, processing time, due date, critical ratio);
//   - the given order: its mean and root-mean-square tardiness, how many orders are strictly
//     better, how many equal, its rank and the share of orders at least as good;
//   - a histogram of each over the orders read, marked with the given order, the first best
//     order and the orders of the six dispatch rules, each mark labelled with its block number
//     P[k] and its rank;
//   - the optimal orders: how many reach each minimum, the first of them, and the orders of
//     the mean/RMS trade-off front;
//   - Gantt charts to scale of the given order, the first best orders and the rules' orders,
//     due dates marked and late parts shaded, with their late jobs, maximum tardiness and mean
//     flow time.
// The page is well-formed XML (XHTML syntax) and stays under MaxPageSize whatever N.
#pragma once

#include <cstddef>
#include <string>

#include "report_view.h"

namespace ordplan {

inline constexpr std::size_t MaxPageSize = 1000 * 1000;

// The page; `version` is the program's version, shown at its foot.
std::string ReportPage(const ReportView& view, std::string_view version);

}  // namespace ordplan
