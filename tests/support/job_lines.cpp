#include "job_lines.h"

namespace ordplan {

std::vector<Job> Jobs(const std::vector<JobLine>& lines) {
  std::vector<Job> jobs;
  for (const JobLine& line : lines) {
    Job job{};
    job.Label = line.label;
    job.ProcessingTime = line.processingTime;
    job.DueDate = line.dueDate;
    job.CriticalRatio = CriticalRatio(line.dueDate, line.processingTime);
    jobs.push_back(job);
  }
  return jobs;
}

}  // namespace ordplan
