// The blocks of the permutation search, generated in the order in which the search produces
// the orders.
//
// SearchPermutations and ReportSequence write each block field by field. In the search's order
// consecutive blocks differ little: the number counts on by one, and the orders agree up to the
// first position that changed. The generator builds each block in the report's batch from the
// previous one, which lies just before it there, and writes anew only what changed:
//
//   - The orders are enumerated in place, in the lexicographic order of input positions that
//     the search's recursion gives, and each step tells the first position it changed.
//   - A block's text up to the row before that position is the previous block's text with the
//     number counted on: it is copied, and the digits are patched.
//   - From that position on, the labels are written, and each row is copied from two texts
//     formatted once: the job's own fields (label, processing time, due date, critical ratio),
//     and the fields that follow from its completion time (completion, tardiness, squared
//     tardiness, line end). The completion time is the sum of the processing times of the jobs
//     placed before it, so these depend only on the job and the set of jobs before it: a table
//     indexed by the two, MaxJobs << MaxJobs entries at most, filled on first use. Each entry
//     also holds the job's terms of the two sums, added in the order of the rows.
//   - The last line is written from its two texts, the mean's field (memoised by the sum of
//     tardiness, from which alone the mean follows) and the root-mean-square's field.
//
// Every value comes from the functions that ReportSequence uses (PlaceJob, the sum terms,
// MeanTardiness, RmsTardiness), every text and field from the block's layout (block_layout.h,
// its texts in the code page and its pieces in bytes, built on the functions behind the report
// writer's field kinds), so the bytes are the same. The layout also bounds the room a block
// needs.
#pragma once

#include <cstdint>

#include "job_list.h"

namespace ordplan {

struct RunState;

// Writes the blocks of every order of the first `count` jobs of `source`, numbered from
// `counter` on, exactly as SearchPermutations(run, 1, count, source, permutation, counter,
// count) would: the same bytes reach run.ReportFile in the same write calls; `counter` and the
// four best fields of `run` (BestMeanTardiness, BestMeanSequence, BestRmsTardiness,
// BestRmsSequence) end alike; `permutation` ends holding the last order with its computed
// fields; and a failure is raised at the same point, with the report holding the same text.
//
// Failures: its own blocks cannot fault (with at least one job the divisions are defined, and
// the squares are exact and never negative), and it writes a block itself only when no failure
// is pending and the whole block fits in the report's batch, so that no write call happens
// while it is built. Every other block (the first one, which raises a failure left pending by
// earlier work, and any block during which the batch fills and is handed over) is written by
// ReportSequence, which checks as the search's block does. A block after such a one is built
// whole rather than from its predecessor.
//
// Returns false, having done nothing, when it does not take the case: a count below 1 or above
// MaxJobs, a counter that is negative or would pass the 32-bit range, or a label that is not a
// single byte in the code page. The caller then runs SearchPermutations.
bool GeneratePermutationBlocks(RunState& run, const JobList& source, JobList& permutation,
                               std::int32_t& counter, const std::int32_t& count);

}  // namespace ordplan
