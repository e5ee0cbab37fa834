// The plain reference report: the text a run writes and how it ends, built field by field
// without the program's report writer, block generator or search, so that the tests and the
// fuzzer can compare the program's report with it byte for byte.
//
// The fields are rendered here: texts and labels in Windows-1250, integers by std::to_string,
// fixed-point fields by FormatFixedStepByStep (the exact path of fields.h), the orders
// enumerated by std::next_permutation over input positions. The values come from the same
// exact arithmetic as the program's (extended.h): completion times in 64 bits, squares in 128.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "job_list.h"

namespace ordplan {

// What a run produces before the file system has a say: every byte of report text in the
// order it is produced, up to the failure, and the failure that ends the run.
struct PlainRun {
  std::string Text;
  std::string Kind;  // of the failure; empty when the run completes
  std::string Message;
};

// The run over `count` jobs as read: the block of the given order, numbered `count`, the
// blocks of every order of jobs[0] to jobs[count - 1], numbered from 1, and the two summary
// lines. `jobs` holds at least `count` jobs with their critical ratios. A count of 0 ends with
// "Invalid floating point operation" after the column header line of the first block; a
// negative count gives a block without labels or rows, and no search.
PlainRun PlainRunOfJobs(std::int32_t count, std::span<const Job> jobs);

// The run whose ordplan.txt holds `input`, read by the program's reader (input_text_file.h)
// in Windows-1250: a failure while reading ends the run before any report text, unless it is
// left pending by a count of 0 or less, which the first check of the first block raises.
PlainRun PlainRunOfInput(const std::string& input);

}  // namespace ordplan
