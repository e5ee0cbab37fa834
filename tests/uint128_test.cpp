#include "uint128.h"

#include <gtest/gtest.h>

#include <random>

namespace ordplan {
namespace {

// Long division one bit at a time: slow, and plainly right.
UInt128 DivideBitByBit(UInt128 value, std::uint64_t divisor, std::uint64_t& remainder) {
  UInt128 quotient;
  UInt128 rest;
  for (int bit = 127; bit >= 0; --bit) {
    rest = rest << 1;
    if (((value >> bit).Low & 1) != 0) rest = rest + UInt128(1);
    quotient = quotient << 1;
    if (rest >= UInt128(divisor)) {
      rest = rest - UInt128(divisor);
      quotient = quotient + UInt128(1);
    }
  }
  remainder = rest.Low;
  return quotient;
}

TEST(UInt128, ArithmeticAcrossTheHalves) {
  constexpr std::uint64_t Max = ~std::uint64_t{0};
  EXPECT_EQ(UInt128(Max) + UInt128(1), UInt128(1, 0));
  EXPECT_EQ(UInt128(1, 0) - UInt128(1), UInt128(Max));
  EXPECT_EQ(UInt128(1) << 64, UInt128(1, 0));
  EXPECT_EQ(UInt128(3) << 127, UInt128(std::uint64_t{1} << 63, 0));
  EXPECT_EQ(UInt128(0x8000000000000001u, 0) >> 63, UInt128(1, 2));
  EXPECT_EQ(UInt128(5, 7) >> 0, UInt128(5, 7));
  EXPECT_LT(UInt128(Max), UInt128(1, 0));
  EXPECT_GT(UInt128(1, 0), UInt128(0, Max));
  EXPECT_EQ(Multiply(Max, Max), UInt128(Max - 1, 1));  // (2^64 - 1)^2
  EXPECT_EQ(Multiply(0x100000000u, 0x100000000u), UInt128(1, 0));
  EXPECT_EQ(UInt128(1, 1) * 3, UInt128(3, 3));
  EXPECT_EQ(BitWidth(UInt128()), 0);
  EXPECT_EQ(BitWidth(UInt128(1, 0)), 65);
  EXPECT_EQ(BitWidth(UInt128(Max)), 64);
}

TEST(UInt128, DivisionAgreesWithLongDivision) {
  std::mt19937_64 random(20261212);
  for (int i = 0; i < 20000; ++i) {
    const UInt128 value(random() >> (random() % 64), random());
    // Divisors of every width, with many near the edges of the normalization.
    std::uint64_t divisor = random() >> (random() % 64);
    if (i % 4 == 0) divisor |= std::uint64_t{1} << 63;
    if (divisor == 0) divisor = 1;
    std::uint64_t remainder, expectedRemainder;
    const UInt128 quotient = Divide(value, divisor, remainder);
    const UInt128 expected = DivideBitByBit(value, divisor, expectedRemainder);
    ASSERT_EQ(quotient, expected) << value.High << ":" << value.Low << " / " << divisor;
    ASSERT_EQ(remainder, expectedRemainder);
  }
}

TEST(UInt128, DivisionAtTheLimits) {
  constexpr std::uint64_t Max = ~std::uint64_t{0};
  struct Case {
    UInt128 value;
    std::uint64_t divisor;
  };
  for (const Case c :
       {Case{UInt128(Max, Max), 1}, Case{UInt128(Max, Max), Max}, Case{UInt128(Max - 1, Max), Max},
        Case{UInt128(1, 0), 3}, Case{UInt128(0x7FFFFFFFFFFFFFFFu, Max), 0x8000000000000000u},
        Case{UInt128(0xFFFFFFFFu, 0), 0x100000000u}, Case{UInt128(0), 7}}) {
    std::uint64_t remainder, expectedRemainder;
    EXPECT_EQ(Divide(c.value, c.divisor, remainder),
              DivideBitByBit(c.value, c.divisor, expectedRemainder));
    EXPECT_EQ(remainder, expectedRemainder);
  }
}

}  // namespace
}  // namespace ordplan
