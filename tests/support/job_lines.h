// Jobs written as table rows in the tests: a label, a processing time and a due date, with the
// critical ratio that ordplan computes for them.
#pragma once

#include <cstdint>
#include <vector>

#include "job_list.h"

namespace ordplan {

struct JobLine {
  char16_t label;
  std::int32_t processingTime;
  std::int32_t dueDate;
};

std::vector<Job> Jobs(const std::vector<JobLine>& lines);

}  // namespace ordplan
