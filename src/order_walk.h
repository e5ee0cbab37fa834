// Walks over every order of a report's jobs in the search's order (order_numbering.h), with
// what the report view needs of each order: its exact totals, and the length of its block in
// the report.
//
// ForEachOrder visits the orders with their totals, by a descent that places one job a level
// and carries the sums over the jobs before: the figures use it. OrderWalk steps from one
// order to the next and can also tell the length of each block: the reader uses it.
//
// Each step changes the order from some position on (NextOrder), so the walk keeps for every
// position the set of jobs before it and the sums over them, and recomputes only the positions
// from the first changed one. A job's row depends only on the job and the set of jobs before it
// (their processing times add up to its start), so the row's terms and length are kept in a
// table indexed by the two, filled on first use, as the block generator does.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "block_layout.h"
#include "job_list.h"
#include "uint128.h"

namespace ordplan {

// Every job's exact tardiness and squared tardiness after every set of the other jobs: a job
// placed after a set of jobs, in whatever order, finishes at the sum of their processing times
// and its own.
class JobTerms {
 public:
  struct Terms {
    UInt128 SquaredTardiness;
    std::int64_t Tardiness;
  };

  // For 1 to MaxJobs jobs.
  explicit JobTerms(std::span<const Job> jobs);

  int Jobs() const { return n_; }
  // Job `job` (an input position from 0) after the jobs of the set `before` (bit j: job j).
  const Terms& At(unsigned job, unsigned before) const { return terms_[job << n_ | before]; }

 private:
  int n_;
  std::unique_ptr<Terms[]> terms_;
};

// Calls visit(number, tardiness, squaredTardiness) for the orders numbered 1 to `last` of the
// jobs, in the search's order, with their exact totals; stops after the last order.
template <typename Visit>
void ForEachOrder(const JobTerms& terms, std::int64_t last, Visit&& visit) {
  struct Descent {
    const JobTerms& Terms;
    std::int64_t Last;
    Visit& VisitOrder;
    unsigned All;
    std::int64_t Number = 0;

    // Places each job not in `before` next, in increasing input position; false once the
    // last order asked for is visited.
    bool Descend(unsigned before, std::int64_t tardiness, const UInt128& squares) {
      const unsigned left = All & ~before;
      for (unsigned rest = left; rest != 0; rest &= rest - 1) {
        const unsigned job = static_cast<unsigned>(std::countr_zero(rest));
        const JobTerms::Terms& terms = Terms.At(job, before);
        if ((left & (left - 1)) == 0) {  // the last job: the order is complete
          VisitOrder(++Number, tardiness + terms.Tardiness, squares + terms.SquaredTardiness);
          return Number < Last;
        }
        if (!Descend(before | 1u << job, tardiness + terms.Tardiness,
                     squares + terms.SquaredTardiness)) {
          return false;
        }
      }
      return true;
    }
  };
  if (last < 1) return;
  Descent descent{terms, last, visit, (1u << terms.Jobs()) - 1};
  descent.Descend(0, 0, UInt128());
}

class OrderWalk {
 public:
  // Walks the orders of `jobs` (1 to MaxJobs of them, with their critical ratios); `texts`
  // are the report's texts in its code page, for the lengths of the blocks. Starts at the
  // order numbered 1.
  OrderWalk(std::span<const Job> jobs, const EncodedBlockTexts& texts);

  // Steps to the next order; false after the last one, which then stays.
  bool Next();

  std::int64_t Number() const { return number_; }
  // The input positions of the order's jobs, counted from 0.
  std::span<const int> Order() const { return std::span(order_.data(), n_); }

  // The exact sum of the tardiness and of the squared tardiness of the order's jobs.
  std::int64_t TotalTardiness() const { return tardiness_[n_]; }
  const UInt128& TotalSquaredTardiness() const { return squares_[n_]; }

  // The length in bytes of the order's block as the report holds it: line 1 with the number,
  // the column header line, the rows and the last line, each with its line end.
  std::size_t BlockLength();

 private:
  // What the report writes of such a job: the term of its own sum of squares (a double), and
  // the length of the row with its line end; Length 0 until filled.
  struct RowText {
    double SquaredTerm;
    std::size_t Length;
  };
  // Brings positions from `from` on up to date.
  void Update(std::size_t from);
  const RowText& TextOf(int job, unsigned before);
  // The length of a field of the last line for a sum, as the report computes its value.
  std::size_t MeanFieldLength(std::int64_t sumOfTardiness);
  std::size_t RmsFieldLength(double sumOfSquares);

  std::vector<Job> jobs_;
  std::size_t n_;
  std::size_t fixedLength_;  // of what every block has: the texts, labels and line ends
  std::array<std::size_t, MaxJobs> rowStartLength_{};

  std::int64_t number_ = 1;
  std::int64_t nextPowerOfTen_ = 10;
  std::size_t numberDigits_ = 1;
  std::array<int, MaxJobs> order_{};
  // For each position p: the set of jobs before it, and the sums over them (position n: over
  // the whole order).
  std::array<unsigned, MaxJobs + 1> before_{};
  std::array<std::int64_t, MaxJobs + 1> tardiness_{};
  std::array<UInt128, MaxJobs + 1> squares_{};
  JobTerms terms_;
  std::unique_ptr<RowText[]> rowTexts_;  // at (job << n) | set before it, filled on first use

  // The last line's field lengths, kept for the sums they follow from.
  struct FieldLengthSlot {
    double Sum = -1;
    std::size_t Length = 0;
  };
  static constexpr std::size_t Slots = 4096;
  std::unique_ptr<FieldLengthSlot[]> meanLengths_;
  std::unique_ptr<FieldLengthSlot[]> rmsLengths_;
};

}  // namespace ordplan
