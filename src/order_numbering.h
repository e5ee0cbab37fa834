// The numbering of the orders of n jobs. The search writes every order of the jobs in the
// lexicographic order of their input positions and numbers the blocks from 1: for the jobs
// A, B and C, given in that order, ABC is 1, ACB 2, BAC 3, BCA 4, CAB 5 and CBA 6. An order is
// written here as the input positions of its jobs counted from 0 (BAC is 1, 0, 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace ordplan {

// n! for n from 0 to 20; 1 for n below 2.
constexpr std::int64_t Factorial(std::int32_t n) {
  std::int64_t product = 1;
  for (std::int32_t k = 2; k <= n; ++k) product *= k;
  return product;
}

// Steps `order` to the next order in lexicographic order and returns the first position that
// changed; after the last order returns -1 and leaves it as it is. The longest decreasing tail
// comes last in its own order; the job before it moves up to the next larger job of the tail,
// and the tail is turned round to increase.
inline int NextOrder(std::span<int> order) {
  int i = static_cast<int>(order.size()) - 2;
  while (i >= 0 && order[static_cast<std::size_t>(i)] > order[static_cast<std::size_t>(i) + 1]) --i;
  if (i < 0) return -1;
  const std::size_t first = static_cast<std::size_t>(i);
  std::size_t j = order.size() - 1;
  while (order[j] < order[first]) --j;
  std::swap(order[first], order[j]);
  for (std::size_t a = first + 1, b = order.size() - 1; a < b; ++a, --b) {
    std::swap(order[a], order[b]);
  }
  return i;
}

// The number of `order` (1 to n!), a permutation of 0 to n - 1 with n at most 20.
std::int64_t OrderNumber(std::span<const int> order);

// Fills `order` (n positions, n at most 20) with the order numbered `number`, 1 to n!.
void OrderOfNumber(std::int64_t number, std::span<int> order);

}  // namespace ordplan
