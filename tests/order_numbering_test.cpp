#include "order_numbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace ordplan {
namespace {

TEST(OrderNumbering, Factorials) {
  const std::int64_t expected[] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800};
  for (std::int32_t n = 0; n <= 10; ++n) EXPECT_EQ(Factorial(n), expected[n]) << n;
  EXPECT_EQ(Factorial(-3), 1);
  EXPECT_EQ(Factorial(20), 2432902008176640000);
}

std::string Letters(const std::vector<int>& order) {
  std::string text;
  for (const int job : order) text += static_cast<char>('A' + job);
  return text;
}

// The orders of A, B and C as the search writes them, each step telling the first position it
// changed; the last order stays in place.
TEST(OrderNumbering, NextOrderStepsThroughTheSearchsOrder) {
  std::vector<int> order = {0, 1, 2};
  std::vector<std::string> orders = {Letters(order)};
  std::vector<int> changed;
  for (int first; (first = NextOrder(order)) >= 0;) {
    orders.push_back(Letters(order));
    changed.push_back(first);
  }
  EXPECT_EQ(orders, (std::vector<std::string>{"ABC", "ACB", "BAC", "BCA", "CAB", "CBA"}));
  EXPECT_EQ(changed, (std::vector<int>{1, 0, 1, 0, 1}));
  EXPECT_EQ(Letters(order), "CBA");
  std::vector<int> one = {0};
  EXPECT_EQ(NextOrder(one), -1);
}

// Every order of up to 8 jobs, in std::next_permutation's order, has the number of its place,
// and that number gives it back; NextOrder agrees with it step by step.
TEST(OrderNumbering, NumbersAreThePlacesInTheSearch) {
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    std::vector<int> expected(static_cast<std::size_t>(n)), stepped(expected.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::iota(stepped.begin(), stepped.end(), 0);
    std::vector<int> order(expected.size());
    std::int64_t number = 1;
    do {
      ASSERT_EQ(OrderNumber(expected), number);
      OrderOfNumber(number, order);
      ASSERT_EQ(order, expected);
      ASSERT_EQ(stepped, expected);
      NextOrder(stepped);
      ++number;
    } while (std::next_permutation(expected.begin(), expected.end()));
    EXPECT_EQ(number - 1, Factorial(n));
  }
}

TEST(OrderNumbering, FirstOrdersOfFourAndTheLastOfTen) {
  const char* firstEight[] = {"ABCD", "ABDC", "ACBD", "ACDB", "ADBC", "ADCB", "BACD", "BADC"};
  std::vector<int> order(4);
  for (int k = 1; k <= 8; ++k) {
    OrderOfNumber(k, order);
    EXPECT_EQ(Letters(order), firstEight[k - 1]);
  }
  std::vector<int> reversed = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  EXPECT_EQ(OrderNumber(reversed), 3628800);
}

}  // namespace
}  // namespace ordplan
