#include "run.h"

#include "block_generator.h"
#include "block_layout.h"
#include "evaluation.h"
#include "search.h"

namespace ordplan {

void Run(RunState& run, SearchWriter writer) {
  run.ReportFile.Bind(u"ordplan.prn");
  run.InputFile.Bind(u"ordplan.txt");
  run.ReportFile.Create();
  CheckIo(run.PendingIo);
  run.InputFile.OpenForReading();
  CheckIo(run.PendingIo);
  run.SequenceNumber = 1;
  ReadJobCount(run.InputFile, run.JobCount);  // a failure here is raised by the next check
  ReadJobs(run.InputFile, run.PendingIo, run.JobCount, run.InputJobs);

  run.GivenOrderCounter = run.JobCount;
  ReportSequence(run, GivenOrderLabel, run.InputJobs, run.GivenOrderCounter, run.JobCount);

  // The given order never counts in the summary.
  run.BestMeanSequence = 0;
  run.BestMeanTardiness = InitialBest;
  run.BestRmsSequence = 0;
  run.BestRmsTardiness = InitialBest;
  if (writer == SearchWriter::Plain ||
      !GeneratePermutationBlocks(run, run.InputJobs, run.PermutationJobs, run.SequenceNumber,
                                 run.JobCount)) {
    SearchPermutations(run, 1, run.JobCount, run.InputJobs, run.PermutationJobs, run.SequenceNumber,
                       run.JobCount);
  }

  WriteSummaryLine(run.ReportFile, BestMeanTitle, run.BestMeanTardiness, run.BestMeanSequence);
  CheckIo(run.PendingIo);
  WriteSummaryLine(run.ReportFile, BestRmsTitle, run.BestRmsTardiness, run.BestRmsSequence);
  CheckIo(run.PendingIo);

  run.ReportFile.Close();
  CheckIo(run.PendingIo);
  run.InputFile.Close();
  CheckIo(run.PendingIo);
}

}  // namespace ordplan
