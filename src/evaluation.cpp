#include "evaluation.h"

#include "block_layout.h"
#include "extended.h"
#include "run_state.h"

namespace ordplan {

void PlaceJob(Job& job, std::int64_t& completion) {
  completion += job.ProcessingTime;
  job.Completion = completion;
  job.Tardiness = job.Completion > job.DueDate ? job.Completion - job.DueDate : 0;
  // Never negative, and below 2^36: the square is exact in 128 bits.
  const std::uint64_t tardiness = static_cast<std::uint64_t>(job.Tardiness);
  job.SquaredTardiness = Multiply(tardiness, tardiness);
}

double MeanTardiness(double sum, std::int32_t count) {
  if (count == 0) RaiseInvalidOperation();  // 0 / 0: with no rows the sum is 0
  return RoundedQuotient(sum, count);
}

double RmsTardiness(double sumOfSquares, std::int32_t count) {
  if (count == 0) RaiseInvalidOperation();
  if (sumOfSquares != 0 && (sumOfSquares < 0) != (count < 0)) {
    RaiseInvalidOperation();  // the square root of a negative quotient
  }
  return RoundedRootOfQuotient(sumOfSquares, count);
}

void ReportSequence(RunState& run, std::u16string_view label, JobList& jobs, std::int32_t& counter,
                    const std::int32_t& count) {
  OutputTextFile& report = run.ReportFile;
  PendingIoResult& pending = run.PendingIo;
  const std::int32_t n = count;

  // Line 1: the label, the block's number and the labels of the jobs.
  WriteBlockNumber(report, label, counter);
  CheckIo(pending);
  const std::int32_t sequence = counter;
  ++counter;
  for (std::int32_t k = 1; k <= n; ++k) {
    WriteOrderLabel(report, jobs[k].Label);
    CheckIo(pending);
  }
  report.WriteLineEnd();
  CheckIo(pending);

  std::int64_t completion = 0;
  double sumTardiness = 0;
  double sumSquaredTardiness = 0;
  WriteColumnHeaderLine(report);
  CheckIo(pending);

  // One row per job.
  for (std::int32_t k = 1; k <= n; ++k) {
    Job& job = jobs[k];
    PlaceJob(job, completion);
    sumTardiness += TardinessTerm(job);
    sumSquaredTardiness += SquaredTardinessTerm(job);
    WriteRow(report, job);
    CheckIo(pending);
  }

  const double mean = MeanTardiness(sumTardiness, n);
  const double rms = RmsTardiness(sumSquaredTardiness, n);
  if (!(mean >= run.BestMeanTardiness)) {
    run.BestMeanTardiness = mean;
    run.BestMeanSequence = sequence;
  }
  if (!(rms >= run.BestRmsTardiness)) {
    run.BestRmsTardiness = rms;
    run.BestRmsSequence = sequence;
  }

  WriteLastLine(report, mean, rms);
  CheckIo(pending);
}

}  // namespace ordplan
