#include "evaluation.h"

#include <cmath>

#include "extended.h"
#include "run.h"

namespace ordplan {

using namespace std::string_view_literals;

UInt128 Square(std::int64_t tardiness) {
  // Tardiness below 2^32 squares within 64 bits.
  const std::uint64_t value = static_cast<std::uint64_t>(tardiness);
  if (value <= 0xFFFFFFFFu) return UInt128(value * value);
  return Multiply(value, value);
}

void PlaceJob(Job& job, std::int64_t& completion) {
  completion += job.ProcessingTime;
  job.Completion = completion;
  job.Tardiness = job.Completion > job.DueDate ? job.Completion - job.DueDate : 0;
  job.SquaredTardiness = Square(job.Tardiness);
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
  report.WriteText(label);
  report.WriteText(u"["sv);
  report.WriteInteger(std::int64_t{counter}, 0);
  report.WriteText(u"]:"sv);
  CheckIo(pending);
  const std::int32_t sequence = counter;
  ++counter;
  for (std::int32_t k = 1; k <= n; ++k) {
    report.WriteChar(jobs[k].Label, 0);
    CheckIo(pending);
  }
  report.WriteLineEnd();
  CheckIo(pending);

  std::int64_t completion = 0;
  double sumTardiness = 0;
  double sumSquaredTardiness = 0;
  report.WriteText(ColumnHeader);
  report.WriteLineEnd();
  CheckIo(pending);

  // One row per job.
  for (std::int32_t k = 1; k <= n; ++k) {
    Job& job = jobs[k];
    PlaceJob(job, completion);
    sumTardiness += TardinessTerm(job);
    sumSquaredTardiness += SquaredTardinessTerm(job);
    report.WriteChar(job.Label, 3);
    report.WriteInteger(std::int64_t{job.ProcessingTime}, 10);
    report.WriteInteger(std::int64_t{job.DueDate}, 10);
    report.WriteFixed(job.CriticalRatio, 10, 3);
    report.WriteInteger(job.Completion, 10);
    report.WriteInteger(job.Tardiness, 10);
    report.WriteInteger(job.SquaredTardiness, 10);
    report.WriteLineEnd();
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

  report.WriteText(MeanTitle);
  report.WriteFixed(mean, 8, 3);
  report.WriteText(RmsTitle);
  report.WriteFixed(rms, 8, 3);
  report.WriteLineEnd();
  CheckIo(pending);
}

}  // namespace ordplan
