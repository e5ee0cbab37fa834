#include "extended.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

#include "uint128.h"

namespace ordplan {

// A double's bits are read as an integer of the same width; both must be IEEE 754 binary64
// with the same order of bytes, which this checks when the program is compiled.
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53);
static_assert(std::bit_cast<std::uint64_t>(1.0) == 0x3FF0000000000000u);
static_assert(std::bit_cast<std::uint64_t>(-0x1.0000000000001p-1022) == 0x8010000000000001u);

namespace {

constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t FractionMask = (std::uint64_t{1} << 52) - 1;

// `value` shifted right by `drop` bits (1 or more), rounded to nearest with ties to even. The
// result may carry into one more bit than `value` >> `drop` has.
std::uint64_t ShiftRounded(std::uint64_t value, int drop) {
  if (drop > 64) return 0;  // below half of the last kept unit
  const std::uint64_t kept = drop == 64 ? 0 : value >> drop;
  const std::uint64_t rest = drop == 64 ? value : value & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  return kept + (rest > half || (rest == half && (kept & 1) != 0) ? 1 : 0);
}

// A 64-bit significand rounded up by one unit: 2^64 becomes 2^63 one binade higher.
Extended Incremented(Extended value) {
  if (++value.Significand == 0) {
    value.Significand = TopBit;
    ++value.Exponent;
  }
  return value;
}

// The integer square root of `value`, at least 2^126: the largest r with r * r <= value.
std::uint64_t IntegerSquareRoot(const UInt128& value) {
  // A double estimate within about 2^10 of the root, one integer Newton step from it, and a
  // last correction of a unit or two.
  const double approximate =
      std::sqrt(std::ldexp(static_cast<double>(value.High), 64) + static_cast<double>(value.Low));
  std::uint64_t root =
      approximate >= 0x1p64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(approximate);
  std::uint64_t remainder;
  const UInt128 sum = Divide(value, root, remainder) + UInt128(root);
  root = sum.High != 0 && (sum >> 1).High != 0 ? ~std::uint64_t{0} : (sum >> 1).Low;
  while (Multiply(root, root) > value) --root;
  while (root != ~std::uint64_t{0} && Multiply(root + 1, root + 1) <= value) ++root;
  return root;
}

// 10^j for j from 0 to 27, exact: 5^j has at most 64 bits, and 2^j goes to the exponent.
Extended ExactPowerOfTen(int j) {
  std::uint64_t five = 1;
  for (int i = 0; i < j; ++i) five *= 5;
  Extended power;
  const int shift = std::countl_zero(five);
  power.Significand = five << shift;
  power.Exponent = j - shift;
  return power;
}

// 10^j as the steps form it: exact up to 27, beyond that the rounded products of 10^27 with
// the next powers.
Extended PowerOfTen(int j) {
  constexpr int MaxExact = 27;
  Extended power = ExactPowerOfTen(0);
  while (j > MaxExact) {
    power = Product(power, ExactPowerOfTen(MaxExact));
    j -= MaxExact;
  }
  return Product(power, ExactPowerOfTen(j));
}

// `value` rounded to an integer, ties to even; `value` must lie below 2^64.
std::uint64_t RoundToInteger(const Extended& value) {
  if (value.IsZero()) return 0;
  if (value.Exponent >= 0) return value.Significand << value.Exponent;
  return ShiftRounded(value.Significand, -value.Exponent);
}

bool IsInteger(double value) {
  return static_cast<double>(static_cast<std::int64_t>(value)) == value;
}

}  // namespace

Extended ToExtended(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  Extended result;
  result.Negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & FractionMask;
  int exponent = biased - 1075;
  if (biased == 0) {
    exponent = -1074;  // subnormal: no hidden bit
  } else {
    significand |= std::uint64_t{1} << 52;
  }
  if (significand == 0) return result;
  const int shift = std::countl_zero(significand);
  result.Significand = significand << shift;
  result.Exponent = exponent - shift;
  return result;
}

Extended ToExtended(std::int64_t value) {
  Extended result;
  result.Negative = value < 0;
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  if (magnitude == 0) return result;
  const int shift = std::countl_zero(magnitude);
  result.Significand = magnitude << shift;
  result.Exponent = -shift;
  return result;
}

double ToDouble(const Extended& value) {
  if (value.IsZero()) return value.Negative ? -0.0 : 0.0;
  // The value's binary exponent; below -1022 the double is subnormal and keeps fewer bits.
  const int exponent = value.Exponent + 63;
  const int kept = exponent >= -1022 ? 53 : 53 - (-1022 - exponent);
  const int drop = 64 - kept;
  const std::uint64_t rounded = ShiftRounded(value.Significand, drop);
  const double magnitude =
      std::ldexp(static_cast<double>(rounded), value.Exponent + drop);  // exact
  return value.Negative ? -magnitude : magnitude;
}

Extended Quotient(const Extended& dividend, const Extended& divisor) {
  assert(!divisor.IsZero());
  Extended result;
  result.Negative = dividend.Negative != divisor.Negative;
  if (dividend.IsZero()) return result;
  // The quotient of the significands, scaled to 64 bits: 2^63 <= q < 2^64.
  std::uint64_t remainder;
  if (dividend.Significand >= divisor.Significand) {
    result.Significand = DivideWide(dividend.Significand >> 1, dividend.Significand << 63,
                                    divisor.Significand, remainder);
    result.Exponent = dividend.Exponent - divisor.Exponent - 63;
  } else {
    result.Significand = DivideWide(dividend.Significand, 0, divisor.Significand, remainder);
    result.Exponent = dividend.Exponent - divisor.Exponent - 64;
  }
  const std::uint64_t beyondHalf = divisor.Significand - remainder;  // compared with remainder
  if (remainder > beyondHalf || (remainder == beyondHalf && (result.Significand & 1) != 0)) {
    result = Incremented(result);
  }
  return result;
}

Extended Product(const Extended& a, const Extended& b) {
  Extended result;
  result.Negative = a.Negative != b.Negative;
  if (a.IsZero() || b.IsZero()) return result;
  const UInt128 product = Multiply(a.Significand, b.Significand);  // 2^126 <= product < 2^128
  std::uint64_t rest;
  if ((product.High & TopBit) != 0) {
    result.Significand = product.High;
    rest = product.Low;
    result.Exponent = a.Exponent + b.Exponent + 64;
  } else {
    result.Significand = product.High << 1 | product.Low >> 63;
    rest = product.Low << 1;
    result.Exponent = a.Exponent + b.Exponent + 63;
  }
  if (rest > TopBit || (rest == TopBit && (result.Significand & 1) != 0)) {
    result = Incremented(result);
  }
  return result;
}

Extended SquareRoot(const Extended& value) {
  assert(value.IsZero() || !value.Negative);
  if (value.IsZero()) return value;
  // value = s * 2^e. With t = 63 or 64 so that e - t is even, s * 2^t lies in [2^126, 2^128),
  // its integer root r in [2^63, 2^64), and the root is r * 2^((e - t) / 2) with a remainder.
  const int shift = (value.Exponent % 2 == 0) ? 64 : 63;
  const UInt128 radicand = UInt128(value.Significand) << shift;
  const std::uint64_t root = IntegerSquareRoot(radicand);
  const UInt128 remainder = radicand - Multiply(root, root);
  Extended result;
  result.Significand = root;
  result.Exponent = (value.Exponent - shift) / 2;
  // The exact root lies above root + 1/2 when radicand >= root^2 + root + 1/4, that is when
  // remainder > root. It never equals root + 1/2: (2r + 1)^2 / 4 is no integer.
  if (remainder > UInt128(root)) result = Incremented(result);
  return result;
}

double RoundedQuotientExactly(double dividend, double divisor) {
  return ToDouble(Quotient(ToExtended(dividend), ToExtended(divisor)));
}

double RoundedQuotient(double dividend, double divisor) {
  // Fast path. Let x = dividend / divisor, the dividend an integer below 2^53 and the divisor
  // an integer n with 1 <= |n| <= MaxFastDivisor, and 2^E <= |x| < 2^(E+1) (so E < 53). The
  // two roundings differ from one correct rounding only when the 64-bit rounding moves x onto
  // a midpoint m between two doubles (an odd multiple of 2^(E-53)) without x being m, so only
  // when 0 < |x - m| <= 2^(E-64). But dividend - n * m is a multiple of 2^(E-53) (E - 53 < 0,
  // and the dividend is an integer), so where it is not 0, |x - m| >= 2^(E-53) / |n| >
  // 2^(E-64) for |n| < 2^11. The double division, correctly rounded, is then the result.
  if (std::fabs(dividend) < 0x1p53 && IsInteger(dividend) && std::fabs(divisor) >= 1 &&
      std::fabs(divisor) <= MaxFastDivisor && IsInteger(divisor)) {
    return dividend / divisor;
  }
  return RoundedQuotientExactly(dividend, divisor);
}

double RoundedRootOfQuotientExactly(double dividend, double divisor) {
  return ToDouble(SquareRoot(Quotient(ToExtended(dividend), ToExtended(divisor))));
}

double RoundedRootOfQuotient(double dividend, double divisor) {
  // Fast path, for an integer dividend S with 1 <= S < 2^53 and an integer divisor n with
  // 1 <= n <= MaxFastDivisor. Let q = S / n, R = sqrt(q), and y = sqrt(S / n) in double.
  // Two correct roundings put y within one unit u = 2^E of R, where y = M * 2^E with
  // 2^52 < M < 2^53, so the double nearest R is y - u, y or y + u, according to where R lies
  // among the midpoints m- = (2M - 1) * 2^(E-1) and m+ = (2M + 1) * 2^(E-1).
  //
  // The result is the double nearest R64, the 64-bit root of the 64-bit quotient, and
  // |R64 - R| < 1.5 * 2^-64 * R (a half unit of the quotient halved by the root, then a half
  // unit of the root). Where R lies farther than 2^-62 * m from a midpoint m, R64 lies on the
  // same side of it and is not m, so R64 and R round alike. That distance is checked without
  // rounding: |R - m| = |q - m^2| / (R + m) with R + m < 2.001 m, so
  // |S * 2^(2 - 2E) - n * (2M +- 1)^2| > n * (2M +- 1)^2 / 2^60 suffices, in 128-bit integers
  // (S * 2^(2 - 2E) is about 4 n M^2 < 2^119). Anything else goes the exact way.
  if (dividend >= 1 && dividend < 0x1p53 && divisor >= 1 && divisor <= MaxFastDivisor &&
      IsInteger(dividend) && IsInteger(divisor)) {
    const double y = std::sqrt(dividend / divisor);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(y);
    const std::uint64_t m = (bits & FractionMask) | (std::uint64_t{1} << 52);
    const int e = static_cast<int>(bits >> 52) - 1075;  // y > 0: no sign bit
    const int shift = 2 - 2 * e;
    const std::uint64_t s = static_cast<std::uint64_t>(dividend);
    if (m != std::uint64_t{1} << 52 && shift > 0 && std::bit_width(s) + shift <= 126) {
      const std::uint64_t n = static_cast<std::uint64_t>(divisor);
      const UInt128 x = UInt128(s) << shift;
      const UInt128 square = Multiply(m, m) << 2;  // 4 M^2 < 2^108
      const UInt128 lower = (square - UInt128(4 * m) + UInt128(1)) * n;
      const UInt128 upper = (square + UInt128(4 * m) + UInt128(1)) * n;
      const UInt128 lowerMargin = (lower >> 60) + UInt128(1);
      const UInt128 upperMargin = (upper >> 60) + UInt128(1);
      const bool aboveLower = x > lower + lowerMargin;
      const bool belowLower = x + lowerMargin < lower;
      const bool aboveUpper = x > upper + upperMargin;
      const bool belowUpper = x + upperMargin < upper;
      if (aboveLower && belowUpper) return y;
      if (aboveUpper) return std::bit_cast<double>(bits + 1);
      if (belowLower) return std::bit_cast<double>(bits - 1);
    }
  }
  return RoundedRootOfQuotientExactly(dividend, divisor);
}

ScaledDigits SeventeenDecimals(double magnitude) {
  Extended v = ToExtended(magnitude);
  int k = 0;
  if (magnitude >= 10) {
    for (;;) {
      const int e = v.Exponent + 63;
      const int j = (e * 19728) >> 16;  // e >= 3 here
      if (j == 0) break;
      v = Quotient(v, PowerOfTen(j));
      k += j;
    }
  }
  std::uint64_t d = RoundToInteger(Product(v, ExactPowerOfTen(17)));  // below 1.6 * 10^18
  ScaledDigits result;
  for (int i = 18; i >= 0; --i) {
    result.Digits[i] = static_cast<char>('0' + d % 10);
    d /= 10;
  }
  result.Scale = k;
  return result;
}

}  // namespace ordplan
