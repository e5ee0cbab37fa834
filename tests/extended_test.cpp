#include "extended.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace ordplan {
namespace {

struct QuotientCase {
  double dividend;
  std::int32_t divisor;
  double expected;
};

// Quotients whose two roundings end one unit away from a plain double division (found by a
// search against an x87), and plain ones.
const QuotientCase QuotientCases[] = {
    {115, 2051, 0x1.cb53c097c7156p-5},  // a plain division gives ...155p-5
    {1636630602, 787806265, 0x1.09e9fc0ffd172p+1},
    {-399349012, 921159959, -0x1.bbeedf143e33ep-2},
    {-1053014264, 29802728, -0x1.1aa99ab7f7ffap+5},
    {-391254172, 1601651470, -0x1.f449f91eee274p-3},
    {1036276755, 845131392, 0x1.39e66e9164cp+0},
    {2061882269, 1566167132, 0x1.51071dd07868cp+0},
    {2, 3, 2.0 / 3},
    {4, 3, 4.0 / 3},
    {1, 16, 0.0625},
    {10, -4, -2.5},
    {0, 5, 0.0},
    {0, -5, -0.0},
    {-0.0, 5, -0.0},
    {2147483647, 1, 2147483647},
    {-2147483648.0, -1, 2147483648.0},
    {0x1.fffffffffffffp+52, 3, 0x1.5555555555555p+51},
    {0x1p-100, 1024, 0x1p-110},
    {0x1.8p-1043, -2147483647 - 1, -0x1p-1073},  // -1.5 units of 2^-1074: the tie goes to 2
    {0x1p-1044, -2147483647 - 1, -0.0},          // half the smallest subnormal: to 0
};

TEST(RoundedQuotient, TwoRoundingsAsTheTableSays) {
  for (const QuotientCase& c : QuotientCases) {
    SCOPED_TRACE(std::to_string(c.dividend) + " / " + std::to_string(c.divisor));
    const double exact = RoundedQuotientExactly(c.dividend, c.divisor);
    EXPECT_EQ(exact, c.expected);
    EXPECT_EQ(std::signbit(exact), std::signbit(c.expected));
    EXPECT_EQ(RoundedQuotient(c.dividend, c.divisor), exact);
  }
}

struct RootCase {
  double dividend;
  std::int32_t divisor;
  double expected;
};

// Roots of quotients whose three roundings end one unit away from sqrt(a / b) in doubles.
const RootCase RootCases[] = {
    {2435, 1, 0x1.8ac40868f92c2p+5},  // sqrt(2435.0) gives ...2c1p+5
    {4870, 2, 0x1.8ac40868f92c2p+5},
    {25, 3, 0x1.7181116f43fe3p+1},
    {2435, 4, 0x1.8ac40868f92c2p+4},
    {13, 5, 0x1.9cc99ff02c48p+0},
    {17, 6, 0x1.aee986a4025f8p+0},
    {1, 7, 0x1.83091e6a7f7e7p-2},
    {4870, 8, 0x1.8ac40868f92c2p+4},
    {11, 9, 0x1.1b04c62a8f4cdp+0},
    {26, 10, 0x1.9cc99ff02c48p+0},
    {0x1.fd546fc2364dcp+84, 9, 0x1.e17535e82f081p+40},  // sums of squares above 2^53
    {0x1.9d7aacd9cd0eep+99, 3, 0x1.09a50c500454cp+49},
    {0x1.230f260bb9074p+99, 10, 0x1.e84c7b4dde062p+47},
    {4, 3, 0x1.279a74590331cp+0},  // the example's root-mean-square, 1.155
    {16, 1, 4},
    {2, 8, 0.5},
    {0, 3, 0.0},
    {0, -3, -0.0},  // the quotient -0 has the root -0
    {-0.0, 3, -0.0},
};

TEST(RoundedRootOfQuotient, ThreeRoundingsAsTheTableSays) {
  for (const RootCase& c : RootCases) {
    SCOPED_TRACE(std::to_string(c.dividend) + " / " + std::to_string(c.divisor));
    const double exact = RoundedRootOfQuotientExactly(c.dividend, c.divisor);
    EXPECT_EQ(exact, c.expected);
    EXPECT_EQ(std::signbit(exact), std::signbit(c.expected));
    EXPECT_EQ(RoundedRootOfQuotient(c.dividend, c.divisor), exact);
  }
}

struct DigitsCase {
  double magnitude;
  const char* digits;
  int scale;
};

// D and k: the 19 digits are the magnitude to a multiple of 10^(k - 17).
const DigitsCase DigitsCases[] = {
    {0.0, "0000000000000000000", 0},
    {2.5, "0250000000000000000", 0},
    {12.0, "1200000000000000000", 0},
    {1.0 / 16, "0006250000000000000", 0},
    {3.0 / 80, "0003750000000000000", 0},  // stored below 0.0375, rounded up at the 17th
    {1.0005, "0100049999999999994", 0},    // stored about 1.07e-17 below 1.0005
    {9.9996, "0999959999999999916", 0},
    {30000.0, "0300000000000000000", 4},
    {12000.0625, "1200006250000000000", 3},
    {0.1, "0010000000000000001", 0},
    {1e-5, "0000001000000000000", 0},
    {0x0.0000000000001p-1022, "0000000000000000000", 0},
    // Exact ties at the 17th decimal (m / 2^18 times 10^17 ends in .5): to the even digit.
    {0x1p-18, "0000000381469726562", 0},    // 381469726562.5
    {0x1.8p-17, "0000001144409179688", 0},  // 1144409179687.5
    {0x1.4p-16, "0000001907348632812", 0},  // 1907348632812.5
    {99999.9995, "0999999995000000054", 4},
    {1e15, "1000000000000000000", 14},
    {1e27, "1000000000000000013", 26},
    // From 10^28 on, 10^j for j > 27 is a rounded product of powers (extended.h).
    {1e28, "0999999999999999958", 27},
    {1e30, "1000000000000000020", 29},
    {1.2345678901234567e36, "1234567890123456694", 35},
    {1e100, "1000000000000000016", 99},
    {1e300, "1000000000000000052", 299},
    {std::numeric_limits<double>::max(), "0179769313486231571", 308},
};

TEST(SeventeenDecimals, DigitsAndScale) {
  for (const DigitsCase& c : DigitsCases) {
    SCOPED_TRACE(c.magnitude);
    const ScaledDigits scaled = SeventeenDecimals(c.magnitude);
    EXPECT_EQ(std::string(scaled.Digits, 19), c.digits);
    EXPECT_EQ(scaled.Scale, c.scale);
  }
}

TEST(Extended, RoundingToADoubleTiesToEven) {
  constexpr std::uint64_t One = std::uint64_t{1} << 63;
  struct Case {
    Extended value;
    double expected;
  };
  const Case cases[] = {
      {Extended{false, One, -63}, 1.0},
      {Extended{false, One + (1u << 10), -63}, 1.0},  // halfway to the next double: even
      {Extended{false, One + (1u << 10) + 1, -63}, 0x1.0000000000001p+0},
      {Extended{false, One + (3u << 10), -63}, 0x1.0000000000002p+0},  // halfway: even, up
      {Extended{true, ~std::uint64_t{0}, -64}, -1.0},                  // carries a binade up
      {Extended{false, One, -1137}, 0x1p-1074},
      {Extended{false, One, -1138}, 0.0},  // half the smallest subnormal
      {Extended{false, One + 1, -1138}, 0x1p-1074},
      {Extended{false, One | (One >> 1), -1137}, 0x1p-1073},  // 1.5 units: to the even 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDouble(c.value), c.expected) << c.value.Significand << " " << c.value.Exponent;
  }
}

TEST(Extended, OperationsRoundOnceToNearestEven) {
  constexpr std::uint64_t One = std::uint64_t{1} << 63;
  const Extended three = ToExtended(std::int64_t{3});
  // 1 / 3 = 0.0101...: the 64-bit significand 0xAAAA...AAAB (rounded up) times 2^-65.
  EXPECT_EQ(Quotient(ToExtended(std::int64_t{1}), three),
            (Extended{false, 0xAAAAAAAAAAAAAAABu, -65}));
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1: its top 64 bits 0xFFFF...FFFE, the rest just above half.
  const Extended max{false, ~std::uint64_t{0}, 0};
  EXPECT_EQ(Product(max, max), (Extended{false, ~std::uint64_t{0} - 1, 64}));
  // (2^63 + 1)^2 = 2^126 + 2^64 + 1: the dropped part is below half.
  const Extended justAbove{false, One + 1, 0};
  EXPECT_EQ(Product(justAbove, justAbove), (Extended{false, One + 2, 63}));
  EXPECT_EQ(SquareRoot(ToExtended(std::int64_t{4})), (Extended{false, One, -62}));
  EXPECT_EQ(SquareRoot(ToExtended(-0.0)), ToExtended(-0.0));
  // sqrt(2) = 1.0110101000001001111001100110011111110011101111001100100100001000 1011...
  EXPECT_EQ(SquareRoot(ToExtended(std::int64_t{2})), (Extended{false, 0xB504F333F9DE6484u, -63}));
  EXPECT_EQ(ToExtended(std::int64_t{-5}), (Extended{true, 0xA000000000000000u, -61}));
  EXPECT_EQ(ToExtended(-2.5), (Extended{true, 0xA000000000000000u, -62}));
}

TEST(NearestDouble, RoundsTiesToEven) {
  struct Case {
    UInt128 value;
    double nearest;
  };
  const Case cases[] = {
      {UInt128(0), 0},
      {UInt128(1, 0), 0x1p64},
      // 2^65 + 2^12 lies halfway between 2^65 and 2^65 + 2^13: to the even one, 2^65.
      {UInt128(2, 0x1000), 0x1p65},
      {UInt128(2, 0x1001), 0x1p65 + 0x1p13},  // just above the tie
      {UInt128(2, 0x3000), 0x1p65 + 0x1p14},  // the tie between odd and even: up
      // A tie that only the bits below the top 64 break.
      {UInt128(0x20000000000001u, 0x1), 0x1p117 + 0x1p65},
      {UInt128(0x20000000000001u, 0x0), 0x1p117},
      {UInt128(~std::uint64_t{0}), 0x1p64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestDouble(c.value), c.nearest) << c.value.High << ":" << c.value.Low;
  }
}

// The fast paths against the exact ones, on values where they decide and near the places where
// they must not.
TEST(Extended, FastPathsAgreeWithTheExactPaths) {
  std::mt19937_64 random(42);
  auto integerBelow = [&](int bits) { return static_cast<double>(random() >> (64 - bits)); };
  for (int i = 0; i < 60000; ++i) {
    const double dividend = integerBelow(1 + static_cast<int>(random() % 53));
    const std::int32_t divisor = static_cast<std::int32_t>(1 + random() % (i % 3 == 0 ? 2047 : 10));
    const double sign = i % 2 == 0 ? 1 : -1;
    ASSERT_EQ(RoundedQuotient(sign * dividend, divisor),
              RoundedQuotientExactly(sign * dividend, divisor))
        << dividend << " / " << divisor;
    ASSERT_EQ(RoundedRootOfQuotient(dividend, divisor),
              RoundedRootOfQuotientExactly(dividend, divisor))
        << dividend << " / " << divisor;
  }
  // Quotients n * m^2 with m a midpoint between two doubles, and their neighbours: their roots
  // lie at or next to the midpoints, where the fast path must hand over.
  for (int i = 0; i < 30000; ++i) {
    const std::int32_t n = static_cast<std::int32_t>(1 + random() % 10);
    const double y = std::ldexp(static_cast<double>((random() >> 12) | (std::uint64_t{1} << 52)),
                                -52 + static_cast<int>(random() % 20));
    const double midpoint = y + std::ldexp(std::nextafter(y, 1e300) - y, -1);
    const double dividend = std::round(n * midpoint * midpoint);
    if (!(dividend >= 1 && dividend < 0x1p53)) continue;
    for (double d : {dividend - 1, dividend, dividend + 1}) {
      ASSERT_EQ(RoundedRootOfQuotient(d, n), RoundedRootOfQuotientExactly(d, n)) << d << " / " << n;
    }
  }
}

// Where the compiler's long double is the x87's 80-bit format with a 64-bit significand (x86),
// the exact integer paths give the same bits as the x87 instructions on any double.
TEST(Extended, SameAsTheX87WhereThereIsOne) {
  if constexpr (std::numeric_limits<long double>::digits != 64) {
    GTEST_SKIP() << "no 80-bit long double on this target";
  } else {
    volatile long double one = 1, three = 3;
    if (static_cast<double>(one / three) == one / three) {
      GTEST_SKIP() << "the x87 is set to a 53-bit significand here";
    }
    std::mt19937_64 random(7);
    auto anyDouble = [&](int maxExponent) {
      const double fraction = static_cast<double>((random() >> 11) | (std::uint64_t{1} << 52));
      return std::ldexp(fraction,
                        static_cast<int>(random() % (2 * maxExponent)) - maxExponent - 52);
    };
    for (int i = 0; i < 100000; ++i) {
      const double a = anyDouble(i % 2 == 0 ? 60 : 500);
      const double b = anyDouble(i % 2 == 0 ? 60 : 500);
      const long double quotient = static_cast<long double>(a) / static_cast<long double>(b);
      const Extended exact = Quotient(ToExtended(a), ToExtended(b));
      ASSERT_EQ(ToDouble(exact), static_cast<double>(quotient)) << a << " / " << b;
      ASSERT_EQ(ToDouble(SquareRoot(exact)), static_cast<double>(std::sqrt(quotient)))
          << a << " / " << b;
      const std::int32_t n = static_cast<std::int32_t>(random());
      const long double byInteger = static_cast<long double>(a) / n;
      ASSERT_EQ(RoundedQuotient(a, n), static_cast<double>(byInteger)) << a << " / " << n;
      if (n > 0) {
        ASSERT_EQ(RoundedRootOfQuotient(a, n), static_cast<double>(std::sqrt(byInteger)))
            << a << " / " << n;
      }

      const double magnitude = anyDouble(i % 4 == 0 ? 1000 : 40);
      long double v = magnitude;
      int k = 0;
      if (v >= 10) {
        for (;;) {
          const int e = std::ilogb(v);
          const int j = (e * 19728) >> 16;
          if (j == 0) break;
          long double power = 1;
          int rest = j;
          while (rest > 27) {
            power *= 1e27L;
            rest -= 27;
          }
          long double exact = 1;  // 10^rest, exact up to 10^27
          for (int i = 0; i < rest; ++i) exact *= 10;
          power *= exact;
          v /= power;
          k += j;
        }
      }
      char digits[20];
      std::snprintf(digits, sizeof digits, "%019llu",
                    static_cast<unsigned long long>(std::rintl(v * 1e17L)));
      const ScaledDigits scaled = SeventeenDecimals(magnitude);
      ASSERT_EQ(std::string(scaled.Digits, 19), digits) << magnitude;
      ASSERT_EQ(scaled.Scale, k) << magnitude;
    }
  }
}

}  // namespace
}  // namespace ordplan
