// The jobs: the job record, the fixed list of jobs, and the one value computed when a job is
// read, its critical ratio.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "uint128.h"

namespace ordplan {

inline constexpr std::int32_t MaxJobs = 10;

// A job. Like JobList it is a plain record: a list declared without an initializer is left
// unfilled (the search keeps one per level and fills what it uses), one value-initialized with
// {} holds zeros.
struct Job {
  char16_t Label;
  std::int32_t ProcessingTime;
  std::int32_t DueDate;
  double CriticalRatio;  // DueDate / ProcessingTime
  // Filled in by the evaluation of an order. They are wide enough that no schedule of
  // MaxJobs jobs of 32-bit times can overflow them.
  std::int64_t Completion;
  std::int64_t Tardiness;
  UInt128 SquaredTardiness;
};

// A fixed list of MaxJobs jobs at positions 1 to MaxJobs. It carries no count: the number of
// positions in use is passed beside it.
struct JobList {
  std::array<Job, MaxJobs> Jobs;

  Job& operator[](std::int32_t position) {
    assert(position >= 1 && position <= MaxJobs);
    return Jobs[static_cast<std::size_t>(position - 1)];
  }
  const Job& operator[](std::int32_t position) const {
    assert(position >= 1 && position <= MaxJobs);
    return Jobs[static_cast<std::size_t>(position - 1)];
  }
};

// DueDate / ProcessingTime: the quotient rounded to a 64-bit significand, then to a double
// (RoundedQuotient, extended.h). A zero processing time is a division by zero, or an invalid
// operation when the due date is zero too.
double CriticalRatio(std::int32_t dueDate, std::int32_t processingTime);

}  // namespace ordplan
