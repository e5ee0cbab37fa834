// Everything a run keeps: the two files, the job count, the counters, the best values and the
// two lists of jobs. The driver owns it; the evaluation, the search and the block generator
// work on it.
#pragma once

#include <cstdint>

#include "failure.h"
#include "input_text_file.h"
#include "job_list.h"
#include "output_text_file.h"
#include "platform.h"

namespace ordplan {

// The best value that every order must beat to count: both best values start here.
inline constexpr double InitialBest = 30000.0;

// The best mean and root-mean-square tardiness met so far, and the numbers of the permutation
// blocks that first reached them (0: no permutation has beaten InitialBest). A part of RunState
// that the block generator copies as one value.
struct BestValues {
  std::int32_t BestMeanSequence = 0;
  std::int32_t BestRmsSequence = 0;
  double BestMeanTardiness = 0;
  double BestRmsTardiness = 0;
};

// The state of one run: the two files, each bound to no name and closed, no failure pending,
// and every number and list zero when the run starts.
struct RunState : BestValues {
  RunState(FileSystem& files, const CodePage& codePage)
      : ReportFile(files, codePage, PendingIo), InputFile(files, codePage, PendingIo) {}

  PendingIoResult PendingIo;
  OutputTextFile ReportFile;
  std::int32_t JobCount = 0;
  std::int32_t GivenOrderCounter = 0;  // numbers the block of the given order with JobCount
  std::int32_t SequenceNumber = 0;     // the number of the next permutation block
  JobList InputJobs{};
  JobList PermutationJobs{};
  InputTextFile InputFile;
};

}  // namespace ordplan
