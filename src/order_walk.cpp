#include "order_walk.h"

#include <bit>
#include <cassert>
#include <vector>

#include "evaluation.h"
#include "fields.h"
#include "order_numbering.h"

namespace ordplan {

namespace {

// The slot of a sum among `slots` (a power of two): a multiplicative hash of its bits.
std::size_t SlotOf(double sum, std::size_t slots) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(sum) * 0x9E3779B97F4A7C15u;
  return static_cast<std::size_t>(bits >> (64 - std::bit_width(slots - 1)));
}

// The largest value below which a last-line field keeps its width: 9999.9995 and above round
// to five integer digits.
constexpr double NarrowLimit = 9999;

}  // namespace

JobTerms::JobTerms(std::span<const Job> jobs) : n_(static_cast<int>(jobs.size())) {
  assert(n_ >= 1 && n_ <= MaxJobs);
  const unsigned sets = 1u << n_;
  std::vector<std::int64_t> finish(sets, 0);
  for (unsigned set = 1; set < sets; ++set) {
    const unsigned lowest = static_cast<unsigned>(std::countr_zero(set));
    finish[set] = finish[set & (set - 1)] + jobs[lowest].ProcessingTime;
  }
  terms_ = std::make_unique<Terms[]>(static_cast<std::size_t>(n_) << n_);
  for (unsigned job = 0; job < static_cast<unsigned>(n_); ++job) {
    for (unsigned set = 0; set < sets; ++set) {
      if ((set >> job & 1u) != 0) continue;
      Job placed = jobs[job];
      std::int64_t completion = finish[set];
      PlaceJob(placed, completion);
      terms_[job << n_ | set] = Terms{placed.SquaredTardiness, placed.Tardiness};
    }
  }
}

OrderWalk::OrderWalk(std::span<const Job> jobs, const EncodedBlockTexts& texts)
    : jobs_(jobs.begin(), jobs.end()), n_(jobs.size()), terms_(jobs) {
  assert(n_ >= 1 && n_ <= static_cast<std::size_t>(MaxJobs));
  for (std::size_t j = 0; j < n_; ++j) {
    order_[j] = static_cast<int>(j);
    // Every label of a report is one byte in its code page.
    char field[2 * MaxFieldText];
    rowStartLength_[j] = FormatRowStart(std::string_view("x", 1), jobs_[j], field);
  }
  fixedLength_ = texts.PermutationLabel.size() + texts.NumberOpen.size() +
                 texts.NumberClose.size() + n_ * FieldLength(OrderLabelField, 1) + LineEnd.size() +
                 texts.ColumnHeaderLine.size() + texts.MeanTitle.size() + texts.RmsTitle.size() +
                 LineEnd.size();
  rowTexts_ = std::make_unique<RowText[]>(n_ << n_);
  meanLengths_ = std::make_unique<FieldLengthSlot[]>(Slots);
  rmsLengths_ = std::make_unique<FieldLengthSlot[]>(Slots);
  Update(0);
}

const OrderWalk::RowText& OrderWalk::TextOf(int job, unsigned before) {
  RowText& text = rowTexts_[static_cast<std::size_t>(job) << n_ | before];
  if (text.Length == 0) {
    std::int64_t completion = 0;
    for (std::size_t b = 0; b < n_; ++b) {
      if ((before >> b & 1u) != 0) completion += jobs_[b].ProcessingTime;
    }
    Job placed = jobs_[static_cast<std::size_t>(job)];
    PlaceJob(placed, completion);
    char field[3 * MaxFieldText];
    text.SquaredTerm = SquaredTardinessTerm(placed);
    text.Length = rowStartLength_[static_cast<std::size_t>(job)] + FormatRowEnd(placed, field);
  }
  return text;
}

void OrderWalk::Update(std::size_t from) {
  for (std::size_t p = from; p < n_; ++p) {
    const unsigned job = static_cast<unsigned>(order_[p]);
    const JobTerms::Terms& terms = terms_.At(job, before_[p]);
    before_[p + 1] = before_[p] | 1u << job;
    tardiness_[p + 1] = tardiness_[p] + terms.Tardiness;
    squares_[p + 1] = squares_[p] + terms.SquaredTardiness;
  }
}

bool OrderWalk::Next() {
  const int changed = NextOrder(std::span(order_.data(), n_));
  if (changed < 0) return false;
  ++number_;
  if (number_ == nextPowerOfTen_) {
    nextPowerOfTen_ *= 10;
    ++numberDigits_;
  }
  Update(static_cast<std::size_t>(changed));
  return true;
}

std::size_t OrderWalk::MeanFieldLength(std::int64_t sumOfTardiness) {
  const double sum = static_cast<double>(sumOfTardiness);
  if (sum < NarrowLimit * static_cast<double>(n_)) return LastLineValueField.Width;
  FieldLengthSlot& slot = meanLengths_[SlotOf(sum, Slots)];
  if (slot.Sum != sum) {
    char text[MaxFieldText];
    slot.Sum = sum;
    slot.Length = FormatLastLineValue(MeanTardiness(sum, static_cast<std::int32_t>(n_)), text);
  }
  return slot.Length;
}

std::size_t OrderWalk::RmsFieldLength(double sumOfSquares) {
  if (sumOfSquares < NarrowLimit * NarrowLimit * static_cast<double>(n_)) {
    return LastLineValueField.Width;
  }
  FieldLengthSlot& slot = rmsLengths_[SlotOf(sumOfSquares, Slots)];
  if (slot.Sum != sumOfSquares) {
    char text[MaxFieldText];
    slot.Sum = sumOfSquares;
    slot.Length =
        FormatLastLineValue(RmsTardiness(sumOfSquares, static_cast<std::int32_t>(n_)), text);
  }
  return slot.Length;
}

std::size_t OrderWalk::BlockLength() {
  // The rows, and the report's own sum of squares, added row by row as the report adds it.
  std::size_t rows = 0;
  double squares = 0;
  for (std::size_t p = 0; p < n_; ++p) {
    const RowText& text = TextOf(order_[p], before_[p]);
    rows += text.Length;
    squares += text.SquaredTerm;
  }
  return fixedLength_ + numberDigits_ + rows + MeanFieldLength(tardiness_[n_]) +
         RmsFieldLength(squares);
}

}  // namespace ordplan
