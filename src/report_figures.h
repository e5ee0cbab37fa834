// The figures of a report over the orders whose blocks it holds: where given orders stand,
// the best orders, the orders on the mean/root-mean-square trade-off front, and how the orders
// spread. Every comparison is made on exact integer totals (the sum of tardiness and the sum of
// squared tardiness of an order), never on the rounded mean and root-mean-square: with a fixed
// number of jobs, a smaller total is a smaller mean, and a smaller sum of squares a smaller
// root-mean-square.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "job_list.h"
#include "uint128.h"

namespace ordplan {

// An order's exact totals.
struct OrderTotals {
  std::int64_t Tardiness = 0;  // the sum of the jobs' tardiness, never negative
  UInt128 SquaredTardiness;    // the sum of their squares
  friend bool operator==(const OrderTotals&, const OrderTotals&) = default;
};

// What an order's schedule shows: the jobs laid back to back from time 0.
struct Schedule {
  std::vector<int> Order;           // input positions, from 0
  std::vector<std::int64_t> Start;  // per position of the order
  std::vector<std::int64_t> Completion;
  std::vector<std::int64_t> Tardiness;
  OrderTotals Totals;
  std::int64_t LateJobs = 0;
  std::int64_t MaxTardiness = 0;
  std::int64_t TotalCompletion = 0;  // the mean flow time is this over the number of jobs
};
Schedule ScheduleOf(std::span<const Job> jobs, std::span<const int> order);

// An order set against the orders read: how many have a strictly smaller total, and how many
// the same total (itself included, when its block is among them).
struct Standing {
  std::vector<int> Order;
  std::int64_t Permutation = 0;  // its number, the number of its block
  OrderTotals Totals;
  std::int64_t BetterMean = 0;
  std::int64_t EqualMean = 0;
  std::int64_t BetterRms = 0;
  std::int64_t EqualRms = 0;
};

// The smallest total of the orders read, how many orders reach it, and the first of them.
struct Best {
  UInt128 Total;
  std::int64_t Count = 0;
  std::vector<std::int64_t> First;  // the numbers of the first MaxListedOrders that reach it
};
inline constexpr std::size_t MaxListedOrders = 10;

// A point of the trade-off front: no order read is better in both totals than its orders, which
// are `Count` orders with exactly these totals, the first of them numbered `First`.
struct FrontPoint {
  OrderTotals Totals;
  std::int64_t Count = 0;
  std::int64_t First = 0;
};
// The front keeps at most this many points; a larger one is marked cut.
inline constexpr std::size_t MaxFrontPoints = 200000;

// A histogram of a value over the orders read. The bin i holds the values v with
// Edge(i) <= v < Edge(i + 1), where Edge(i) = (FirstEdge + i * Step) * 10^Exponent exactly.
struct Histogram {
  std::int64_t FirstEdge = 0;
  std::int64_t Step = 1;
  int Exponent = 0;
  std::vector<std::int64_t> Counts;

  // Edge(i) as a decimal text, and as a double for drawing.
  std::string EdgeText(std::size_t i) const;
  double EdgeValue(std::size_t i) const;
};

struct ReportFigures {
  std::int64_t Orders = 0;        // the orders read: blocks 1 to Orders of the report
  Best BestMean;                  // Total: of tardiness
  Best BestRms;                   // Total: of squared tardiness
  OrderTotals Worst;              // the largest of each total
  std::vector<FrontPoint> Front;  // by increasing total tardiness
  bool FrontCut = false;
  Histogram Mean;  // of the mean tardiness, total / number of jobs
  Histogram Rms;   // of the root-mean-square tardiness, sqrt(total of squares / number of jobs)
  std::vector<Standing> Standings;  // of the orders asked for, in the order asked
};

// The figures over the orders numbered 1 to `orders` of `jobs` (1 to MaxJobs jobs, with their
// critical ratios), and the standings of the orders `asked` among them.
//
// Where the totals of every order are small enough (below 2^20 and 2^22 by a bound from the
// jobs), one walk over the orders counts the orders of every total, and every figure follows
// from those counts; otherwise ComputeFiguresByWalks, the plain way, walks the orders twice:
// once for the bounds, the standings and the front, once for the histograms, on bins the first
// walk's bounds give. Both give the same figures; tests compare them.
ReportFigures ComputeFigures(std::span<const Job> jobs, std::int64_t orders,
                             std::span<const std::vector<int>> asked);
ReportFigures ComputeFiguresByWalks(std::span<const Job> jobs, std::int64_t orders,
                                    std::span<const std::vector<int>> asked);

}  // namespace ordplan
