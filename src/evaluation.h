// The evaluation of one order of the jobs and its report block.
#pragma once

#include <cstdint>
#include <string_view>

#include "extended.h"
#include "job_list.h"

namespace ordplan {

struct RunState;

// Lays the first `count` jobs of `jobs` back to back from time 0, fills in their Completion,
// Tardiness and SquaredTardiness, and writes the block of the order: the line with `label`,
// "[", the counter's value, "]:" and the labels; the column header line; one row per job; the
// line with the mean and the root-mean-square tardiness (block_layout.h). Increases `counter` by 1
// after the line's first piece, and replaces each best value of the run, with this block's number,
// where this order's value is strictly smaller. A check follows each statement: the first piece of
// line 1, each label, the line end, the column header line, each row and the last line. No jobs
// (count 0) is an invalid operation after the column header line.
void ReportSequence(RunState& run, std::u16string_view label, JobList& jobs, std::int32_t& counter,
                    const std::int32_t& count);

// Lays `job` on the workstation after `completion`, the running completion time, which it
// advances by the job's processing time: fills in Completion, Tardiness (how far Completion
// lies past DueDate, 0 when it does not) and SquaredTardiness, all exact.
void PlaceJob(Job& job, std::int64_t& completion);

// The terms a placed job adds to the block's sum of tardiness and sum of squared tardiness.
inline double TardinessTerm(const Job& job) { return static_cast<double>(job.Tardiness); }
inline double SquaredTardinessTerm(const Job& job) { return NearestDouble(job.SquaredTardiness); }

// The mean of `count` values whose sum is `sum`: the quotient rounded to a 64-bit significand,
// then to a double (RoundedQuotient, extended.h). A count of 0 is an invalid operation.
double MeanTardiness(double sum, std::int32_t count);

// The root-mean-square of `count` values whose squares add up to `sumOfSquares`: quotient and
// root rounded to a 64-bit significand, only the root then to a double
// (RoundedRootOfQuotient, extended.h). A negative quotient is an invalid operation.
double RmsTardiness(double sumOfSquares, std::int32_t count);

}  // namespace ordplan
