#include "order_numbering.h"

#include <cassert>

namespace ordplan {

std::int64_t OrderNumber(std::span<const int> order) {
  // Each position counts the orders that start as this one does up to it and go on with a
  // smaller job there: (the jobs after it that are smaller) times (the orders of the rest).
  const std::size_t n = order.size();
  std::int64_t number = 1;
  for (std::size_t p = 0; p < n; ++p) {
    std::int64_t smaller = 0;
    for (std::size_t q = p + 1; q < n; ++q) smaller += order[q] < order[p] ? 1 : 0;
    number += smaller * Factorial(static_cast<std::int32_t>(n - p - 1));
  }
  return number;
}

void OrderOfNumber(std::int64_t number, std::span<int> order) {
  const std::size_t n = order.size();
  assert(number >= 1 && number <= Factorial(static_cast<std::int32_t>(n)));
  std::int64_t rest = number - 1;
  unsigned used = 0;  // the jobs placed so far, as bits
  for (std::size_t p = 0; p < n; ++p) {
    const std::int64_t orders = Factorial(static_cast<std::int32_t>(n - p - 1));
    std::int64_t skip = rest / orders;
    rest %= orders;
    int job = 0;
    for (;; ++job) {
      if ((used >> job & 1u) != 0) continue;
      if (skip-- == 0) break;
    }
    used |= 1u << job;
    order[p] = job;
  }
}

}  // namespace ordplan
