#include "report_figures.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "order_numbering.h"
#include "order_walk.h"

namespace ordplan {

namespace {

constexpr std::int64_t PowerOfTen(int exponent) {
  std::int64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

UInt128 Wide(std::int64_t value) { return UInt128(static_cast<std::uint64_t>(value)); }

// ceil(value / divisor).
UInt128 CeilingQuotient(const UInt128& value, std::uint64_t divisor) {
  std::uint64_t remainder = 0;
  const UInt128 quotient = Divide(value, divisor, remainder);
  return remainder == 0 ? quotient : quotient + UInt128(1);
}

// The bins a histogram needs: a step of 1, 2 or 5 times a power of ten (not below 0.001)
// giving at most about 24 bins between `low` and `high`, approximate bounds of the values.
Histogram ChooseBins(double low, double high) {
  Histogram bins;
  const double range = high - low;
  int exponent = -3;
  std::int64_t step = 1;
  if (range > 0) {
    const double raw = range / 24;
    exponent = std::max(-3, static_cast<int>(std::floor(std::log10(raw))));
    const double unit = std::pow(10.0, exponent);
    step = raw <= unit ? 1 : raw <= 2 * unit ? 2 : raw <= 5 * unit ? 5 : 10;
  } else {
    exponent = std::max(-3, static_cast<int>(std::floor(std::log10(std::max(high, 1e-3)))) - 1);
  }
  bins.Exponent = exponent;
  bins.Step = step;
  bins.FirstEdge =
      static_cast<std::int64_t>(std::floor(low / std::pow(10.0, exponent))) / step * step;
  return bins;
}

// The smallest total whose value reaches the edge (FirstEdge + i * Step) * 10^Exponent: the
// thresholds of a histogram's bins in totals. For the mean, value = total / n; for the
// root-mean-square, value = sqrt(total / n).
UInt128 Threshold(const Histogram& bins, std::size_t i, std::int64_t n, bool squared) {
  const std::int64_t edge = bins.FirstEdge + static_cast<std::int64_t>(i) * bins.Step;
  if (edge <= 0) return UInt128(0);
  const std::uint64_t magnitude = static_cast<std::uint64_t>(edge);
  UInt128 scaled = squared ? Multiply(magnitude, magnitude) : UInt128(magnitude);
  scaled = scaled * static_cast<std::uint64_t>(n);
  const int exponent = squared ? 2 * bins.Exponent : bins.Exponent;
  if (exponent >= 0) {
    for (int e = 0; e < exponent; ++e) scaled = scaled * 10u;
    return scaled;
  }
  return CeilingQuotient(scaled, static_cast<std::uint64_t>(PowerOfTen(-exponent)));
}

// Bins and their thresholds that cover every total from `lowest` to `highest`.
struct Binning {
  Histogram Bins;
  std::vector<UInt128> Thresholds;  // of the edges 0 to bins
  double Unit = 1;                  // 10^Exponent
};

Binning Cover(Histogram bins, const UInt128& lowest, const UInt128& highest, std::int64_t n,
              bool squared) {
  Binning binning;
  // The first bin holds the lowest total: its edge not above it, the next edge above it.
  while (bins.FirstEdge > 0 && Threshold(bins, 0, n, squared) > lowest) bins.FirstEdge -= bins.Step;
  while (Threshold(bins, 1, n, squared) <= lowest) bins.FirstEdge += bins.Step;
  binning.Thresholds.push_back(Threshold(bins, 0, n, squared));
  while (binning.Thresholds.back() <= highest) {
    binning.Thresholds.push_back(Threshold(bins, binning.Thresholds.size(), n, squared));
  }
  bins.Counts.assign(binning.Thresholds.size() - 1, 0);
  binning.Bins = bins;
  binning.Unit = std::pow(10.0, bins.Exponent);
  return binning;
}

// The bin of `total`, whose value `estimate` is about: the estimate's bin, moved to the bin
// whose thresholds hold the total.
std::size_t BinOf(const Binning& binning, const UInt128& total, double estimate) {
  const Histogram& bins = binning.Bins;
  const double place = (estimate / binning.Unit - static_cast<double>(bins.FirstEdge)) /
                       static_cast<double>(bins.Step);
  const std::size_t last = bins.Counts.size() - 1;
  std::size_t bin = place <= 0                           ? 0
                    : place >= static_cast<double>(last) ? last
                                                         : static_cast<std::size_t>(place);
  while (bin < last && binning.Thresholds[bin + 1] <= total) ++bin;
  while (bin > 0 && binning.Thresholds[bin] > total) --bin;
  return bin;
}

double Approximately(const UInt128& value) {
  return static_cast<double>(value.High) * 0x1p64 + static_cast<double>(value.Low);
}

// Counts an order with `total` towards the best, unless its total is larger.
inline void Count(Best& best, const UInt128& total, std::int64_t number) {
  if (best.Count != 0 && total > best.Total) return;
  if (best.Count == 0 || total < best.Total) {
    best.Total = total;
    best.Count = 0;
    best.First.clear();
  }
  if (total == best.Total) {
    ++best.Count;
    if (best.First.size() < MaxListedOrders) best.First.push_back(number);
  }
}

// Adds an order to the front (by increasing tardiness, the squares then strictly decreasing).
void AddToFront(std::vector<FrontPoint>& front, bool& cut, const OrderTotals& totals,
                std::int64_t number) {
  const auto at = std::lower_bound(front.begin(), front.end(), totals.Tardiness,
                                   [](const FrontPoint& point, std::int64_t tardiness) {
                                     return point.Totals.Tardiness < tardiness;
                                   });
  // The point of the front with the largest tardiness not above this order's has the smallest
  // squares among those: it alone can be as good in both.
  auto beside = at != front.end() && at->Totals.Tardiness == totals.Tardiness ? at
                : at != front.begin()                                         ? at - 1
                                                                              : front.end();
  if (beside != front.end() && beside->Totals.SquaredTardiness <= totals.SquaredTardiness) {
    if (beside->Totals == totals) ++beside->Count;
    return;  // as good as the order's or better in both
  }
  // The points this order is better than in both go.
  auto end = at;
  while (end != front.end() && end->Totals.SquaredTardiness >= totals.SquaredTardiness) ++end;
  const auto kept = front.erase(at, end);
  if (front.size() >= MaxFrontPoints) {
    cut = true;
    return;
  }
  front.insert(kept, FrontPoint{totals, 1, number});
}

// The orders whose totals are below, and equal to, each of a few totals of one kind, counted
// as the orders go by: each order is counted once, at the first of the totals (sorted) that it
// does not exceed.
template <typename Total>
class Thresholds {
 public:
  explicit Thresholds(std::vector<Total> totals) : totals_(std::move(totals)) {
    std::sort(totals_.begin(), totals_.end());
    totals_.erase(std::unique(totals_.begin(), totals_.end()), totals_.end());
    below_.assign(totals_.size() + 1, 0);
    equal_.assign(totals_.size(), 0);
  }

  void Count(const Total& total) {
    std::size_t at = 0;
    while (at < totals_.size() && totals_[at] < total) ++at;
    if (at < totals_.size() && totals_[at] == total) {
      ++equal_[at];
    } else {
      ++below_[at];
    }
  }

  // The orders with a total below `total`, and those with `total`, one of the totals given.
  void Standing(const Total& total, std::int64_t& better, std::int64_t& equal) const {
    const std::size_t at = static_cast<std::size_t>(
        std::lower_bound(totals_.begin(), totals_.end(), total) - totals_.begin());
    better = 0;
    for (std::size_t i = 0; i <= at; ++i) better += below_[i];
    for (std::size_t i = 0; i < at; ++i) better += equal_[i];
    equal = equal_[at];
  }

 private:
  std::vector<Total> totals_;
  std::vector<std::int64_t> below_;  // at i: the orders below totals_[i], above totals_[i - 1]
  std::vector<std::int64_t> equal_;
};

std::uint64_t SquareAs(const UInt128& square, std::uint64_t) { return square.Low; }
const UInt128& SquareAs(const UInt128& square, const UInt128&) { return square; }

// The first walk over the orders: the best and worst totals, the standings and the front.
// Square is the type the totals of squares are compared in.
template <typename Square>
void FirstWalk(const JobTerms& terms, std::int64_t orders, ReportFigures& figures) {
  std::vector<std::int64_t> tardiness;
  std::vector<Square> squares;
  for (const Standing& standing : figures.Standings) {
    tardiness.push_back(standing.Totals.Tardiness);
    squares.push_back(SquareAs(standing.Totals.SquaredTardiness, Square{}));
  }
  Thresholds<std::int64_t> tardinessCounts(tardiness);
  Thresholds<Square> squareCounts(squares);
  ForEachOrder(terms, orders,
               [&](std::int64_t number, std::int64_t orderTardiness, const UInt128& orderSquares) {
                 const OrderTotals totals{orderTardiness, orderSquares};
                 Count(figures.BestMean, Wide(totals.Tardiness), number);
                 Count(figures.BestRms, totals.SquaredTardiness, number);
                 figures.Worst.Tardiness = std::max(figures.Worst.Tardiness, totals.Tardiness);
                 figures.Worst.SquaredTardiness =
                     std::max(figures.Worst.SquaredTardiness, totals.SquaredTardiness);
                 tardinessCounts.Count(totals.Tardiness);
                 squareCounts.Count(SquareAs(totals.SquaredTardiness, Square{}));
                 AddToFront(figures.Front, figures.FrontCut, totals, number);
               });
  for (std::size_t i = 0; i < figures.Standings.size(); ++i) {
    Standing& standing = figures.Standings[i];
    tardinessCounts.Standing(tardiness[i], standing.BetterMean, standing.EqualMean);
    squareCounts.Standing(squares[i], standing.BetterRms, standing.EqualRms);
  }
}

}  // namespace

std::string Histogram::EdgeText(std::size_t i) const {
  const std::int64_t edge = FirstEdge + static_cast<std::int64_t>(i) * Step;
  const std::string digits = std::to_string(edge);
  if (Exponent >= 0)
    return edge == 0 ? digits : digits + std::string(static_cast<std::size_t>(Exponent), '0');
  // Exponent decimals: the digits with zeros in front up to one more than them, and a point.
  const std::size_t decimals = static_cast<std::size_t>(-Exponent);
  const std::string padded =
      std::string(decimals + 1 - std::min(decimals + 1, digits.size()), '0') + digits;
  const std::size_t point = padded.size() - decimals;
  return padded.substr(0, point) + "." + padded.substr(point);
}

double Histogram::EdgeValue(std::size_t i) const {
  return static_cast<double>(FirstEdge + static_cast<std::int64_t>(i) * Step) *
         std::pow(10.0, Exponent);
}

Schedule ScheduleOf(std::span<const Job> jobs, std::span<const int> order) {
  Schedule schedule;
  schedule.Order.assign(order.begin(), order.end());
  std::int64_t time = 0;
  for (const int position : order) {
    const Job& job = jobs[static_cast<std::size_t>(position)];
    schedule.Start.push_back(time);
    time += job.ProcessingTime;
    const std::int64_t tardiness = std::max<std::int64_t>(0, time - job.DueDate);
    schedule.Completion.push_back(time);
    schedule.Tardiness.push_back(tardiness);
    schedule.Totals.Tardiness += tardiness;
    schedule.Totals.SquaredTardiness =
        schedule.Totals.SquaredTardiness +
        Multiply(static_cast<std::uint64_t>(tardiness), static_cast<std::uint64_t>(tardiness));
    schedule.LateJobs += tardiness > 0 ? 1 : 0;
    schedule.MaxTardiness = std::max(schedule.MaxTardiness, tardiness);
    schedule.TotalCompletion += time;
  }
  return schedule;
}

namespace {

// The standings of the orders asked for, their totals computed, nothing counted yet.
ReportFigures StartFigures(std::span<const Job> jobs, std::int64_t orders,
                           std::span<const std::vector<int>> asked) {
  ReportFigures figures;
  figures.Orders = std::max<std::int64_t>(orders, 0);
  for (const std::vector<int>& order : asked) {
    Standing standing;
    standing.Order = order;
    standing.Permutation = OrderNumber(order);
    standing.Totals = ScheduleOf(jobs, order).Totals;
    figures.Standings.push_back(standing);
  }
  return figures;
}

// The bins of both histograms, for the best and worst totals found.
void ChooseHistograms(std::int64_t n, const ReportFigures& figures, Binning& mean, Binning& rms) {
  const double count = static_cast<double>(n);
  mean = Cover(ChooseBins(Approximately(figures.BestMean.Total) / count,
                          static_cast<double>(figures.Worst.Tardiness) / count),
               figures.BestMean.Total, Wide(figures.Worst.Tardiness), n, false);
  rms = Cover(ChooseBins(std::sqrt(Approximately(figures.BestRms.Total) / count),
                         std::sqrt(Approximately(figures.Worst.SquaredTardiness) / count)),
              figures.BestRms.Total, figures.Worst.SquaredTardiness, n, true);
}

// The largest totals for which CountEveryTotal keeps a count of every total: its tables then
// take at most 36 MiB.
constexpr std::int64_t MaxCountedTardiness = std::int64_t{1} << 20;
constexpr std::uint64_t MaxCountedSquares = std::uint64_t{1} << 22;

// The largest total of tardiness and of squares any order of the jobs can have: each job
// finishes at most at the sum of the positive processing times.
struct TotalsBound {
  std::int64_t Tardiness = 0;
  UInt128 SquaredTardiness;
};
TotalsBound BoundOfTotals(std::span<const Job> jobs) {
  std::int64_t latest = 0;
  for (const Job& job : jobs) latest += std::max(0, job.ProcessingTime);
  TotalsBound bound;
  for (const Job& job : jobs) {
    const std::int64_t tardiness = std::max<std::int64_t>(0, latest - job.DueDate);
    bound.Tardiness += tardiness;
    bound.SquaredTardiness =
        bound.SquaredTardiness +
        Multiply(static_cast<std::uint64_t>(tardiness), static_cast<std::uint64_t>(tardiness));
  }
  return bound;
}

// The figures from one walk that counts the orders of every total of tardiness and of squares
// (both below the bounds given), and keeps for each total of tardiness the smallest total of
// squares with it: the standings, the histograms and the front then follow from the counts.
void CountEveryTotal(const JobTerms& terms, std::int64_t orders, const TotalsBound& bound,
                     ReportFigures& figures) {
  const std::size_t tardinessValues = static_cast<std::size_t>(bound.Tardiness) + 1;
  const std::size_t squareValues = static_cast<std::size_t>(bound.SquaredTardiness.Low) + 1;
  std::vector<std::uint32_t> byTardiness(tardinessValues, 0);
  std::vector<std::uint32_t> bySquares(squareValues, 0);
  struct Lowest {
    std::uint64_t Squares = ~std::uint64_t{0};
    std::uint32_t Count = 0;
    std::uint32_t First = 0;
  };
  std::vector<Lowest> lowest(tardinessValues);
  ForEachOrder(terms, orders,
               [&](std::int64_t number, std::int64_t tardiness, const UInt128& squares) {
                 const std::size_t t = static_cast<std::size_t>(tardiness);
                 ++byTardiness[t];
                 ++bySquares[static_cast<std::size_t>(squares.Low)];
                 Lowest& low = lowest[t];
                 if (squares.Low < low.Squares) {
                   low = Lowest{squares.Low, 1, static_cast<std::uint32_t>(number)};
                 } else if (squares.Low == low.Squares) {
                   ++low.Count;
                 }
                 Count(figures.BestMean, Wide(tardiness), number);
                 Count(figures.BestRms, squares, number);
               });

  std::size_t worst = tardinessValues - 1;
  while (byTardiness[worst] == 0) --worst;
  figures.Worst.Tardiness = static_cast<std::int64_t>(worst);
  worst = squareValues - 1;
  while (bySquares[worst] == 0) --worst;
  figures.Worst.SquaredTardiness = UInt128(worst);

  // The front: going up in tardiness, each smallest total of squares below all before it.
  std::uint64_t below = ~std::uint64_t{0};
  for (std::size_t t = 0; t < tardinessValues; ++t) {
    const Lowest& low = lowest[t];
    if (low.Count == 0 || low.Squares >= below) continue;
    below = low.Squares;
    figures.Front.push_back(FrontPoint{
        OrderTotals{static_cast<std::int64_t>(t), UInt128(low.Squares)}, low.Count, low.First});
  }

  const std::int64_t n = terms.Jobs();
  Binning mean, rms;
  ChooseHistograms(n, figures, mean, rms);
  const double count = static_cast<double>(n);
  for (std::size_t t = 0; t < tardinessValues; ++t) {
    if (byTardiness[t] == 0) continue;
    const std::int64_t tardiness = static_cast<std::int64_t>(t);
    mean.Bins.Counts[BinOf(mean, Wide(tardiness), static_cast<double>(tardiness) / count)] +=
        byTardiness[t];
  }
  for (std::size_t s = 0; s < squareValues; ++s) {
    if (bySquares[s] == 0) continue;
    rms.Bins.Counts[BinOf(rms, UInt128(s), std::sqrt(static_cast<double>(s) / count))] +=
        bySquares[s];
  }
  figures.Mean = std::move(mean.Bins);
  figures.Rms = std::move(rms.Bins);

  // The standings: the orders below a total are the counts of the totals below it.
  for (Standing& standing : figures.Standings) {
    const std::size_t t = static_cast<std::size_t>(standing.Totals.Tardiness);
    const std::size_t s = static_cast<std::size_t>(standing.Totals.SquaredTardiness.Low);
    standing.EqualMean = t < tardinessValues ? byTardiness[t] : 0;
    standing.EqualRms = s < squareValues ? bySquares[s] : 0;
    standing.BetterMean = 0;
    for (std::size_t i = 0; i < std::min(t, tardinessValues); ++i)
      standing.BetterMean += byTardiness[i];
    standing.BetterRms = 0;
    for (std::size_t i = 0; i < std::min(s, squareValues); ++i) standing.BetterRms += bySquares[i];
  }
}

}  // namespace

ReportFigures ComputeFiguresByWalks(std::span<const Job> jobs, std::int64_t orders,
                                    std::span<const std::vector<int>> asked) {
  ReportFigures figures = StartFigures(jobs, orders, asked);
  if (orders <= 0 || jobs.empty()) return figures;
  const JobTerms terms(jobs);
  // Where every order's total of squares stays below 2^64, totals are compared in 64 bits.
  if (BoundOfTotals(jobs).SquaredTardiness.High == 0) {
    FirstWalk<std::uint64_t>(terms, orders, figures);
  } else {
    FirstWalk<UInt128>(terms, orders, figures);
  }

  // The second walk: the histograms, on bins that the first one's bounds give.
  const double count = static_cast<double>(jobs.size());
  Binning mean, rms;
  ChooseHistograms(static_cast<std::int64_t>(jobs.size()), figures, mean, rms);
  ForEachOrder(terms, orders, [&](std::int64_t, std::int64_t tardiness, const UInt128& squares) {
    ++mean.Bins.Counts[BinOf(mean, Wide(tardiness), static_cast<double>(tardiness) / count)];
    ++rms.Bins.Counts[BinOf(rms, squares, std::sqrt(Approximately(squares) / count))];
  });
  figures.Mean = std::move(mean.Bins);
  figures.Rms = std::move(rms.Bins);
  return figures;
}

ReportFigures ComputeFigures(std::span<const Job> jobs, std::int64_t orders,
                             std::span<const std::vector<int>> asked) {
  const TotalsBound bound = BoundOfTotals(jobs);
  if (orders <= 0 || jobs.empty() || bound.Tardiness >= MaxCountedTardiness ||
      bound.SquaredTardiness >= UInt128(MaxCountedSquares)) {
    return ComputeFiguresByWalks(jobs, orders, asked);
  }
  ReportFigures figures = StartFigures(jobs, orders, asked);
  CountEveryTotal(JobTerms(jobs), orders, bound, figures);
  return figures;
}

}  // namespace ordplan
