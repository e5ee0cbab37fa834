#include "job_list.h"

#include "extended.h"
#include "failure.h"

namespace ordplan {

double CriticalRatio(std::int32_t dueDate, std::int32_t processingTime) {
  if (processingTime == 0) {
    if (dueDate == 0) RaiseInvalidOperation();
    RaiseZeroDivide();
  }
  return RoundedQuotient(dueDate, processingTime);
}

}  // namespace ordplan
