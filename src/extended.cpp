#include "extended.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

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
  root = (sum >> 1).High != 0 ? ~std::uint64_t{0} : (sum >> 1).Low;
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

// `value` rounded to an integer, ties to even; `value` must lie below 2^63.
std::uint64_t RoundToInteger(const Extended& value) {
  if (value.IsZero()) return 0;
  assert(value.Exponent < 0);
  return ShiftRounded(value.Significand, -value.Exponent);
}

}  // namespace

// The top 64 bits with the bits below them kept as one sticky bit, which lies below the
// double's rounding position and so rounds them alike.
double NearestDoubleOfWide(const UInt128& value) {
  if (value.High == 0) return static_cast<double>(value.Low);
  const int drop = BitWidth(value) - 64;
  const bool sticky = (value - ((value >> drop) << drop)) != UInt128(0);
  return std::ldexp(static_cast<double>((value >> drop).Low | (sticky ? 1 : 0)), drop);
}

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

double RoundedQuotientExactly(double dividend, std::int32_t divisor) {
  return ToDouble(Quotient(ToExtended(dividend), ToExtended(std::int64_t{divisor})));
}

double RoundedQuotient(double dividend, std::int32_t divisor) {
  // Fast path. Let x = dividend / n for an integer n with 1 <= |n| <= MaxFastDivisor, and
  // 2^E <= |x| < 2^(E+1). The two roundings differ from one correct rounding only when the
  // 64-bit rounding moves x onto a midpoint m between two doubles (an odd multiple of
  // 2^(E-53)) without x being m, so only when 0 < |x - m| <= 2^(E-64). But the dividend, at
  // least |x|, is a multiple of 2^(E-52), so dividend - n * m is a multiple of 2^(E-53), and
  // where it is not 0, |x - m| >= 2^(E-53) / |n| > 2^(E-64) for |n| < 2^11. The correctly
  // rounded double division is then the result, as long as x is no subnormal (the dividend
  // at least 2^-1000) and so has all 53 bits.
  const double magnitude = std::fabs(dividend);
  if (divisor >= -MaxFastDivisor && divisor <= MaxFastDivisor && divisor != 0 &&
      (magnitude >= 0x1p-1000 || dividend == 0) && magnitude <= DBL_MAX) {
    return dividend / divisor;
  }
  return RoundedQuotientExactly(dividend, divisor);
}

double RoundedRootOfQuotientExactly(double dividend, std::int32_t divisor) {
  return ToDouble(SquareRoot(Quotient(ToExtended(dividend), ToExtended(std::int64_t{divisor}))));
}

double RoundedRootOfQuotient(double dividend, std::int32_t divisor) {
  // Fast path, for a dividend S with 2^-900 <= S < 2^900 and a divisor n with
  // 1 <= n <= MaxFastDivisor. Let q = S / n, R = sqrt(q), and y = sqrt(S / n) in double: two
  // correct roundings put y within one unit u of R (u = 2^E for y = M * 2^E with
  // 2^52 <= M < 2^53), so the double nearest R is y - u, y or y + u, according to where R lies
  // among the midpoints y - u/2 and y + u/2; at M = 2^52 the lower neighbour is nearer, and
  // R below y then goes the exact way.
  //
  // The result is the double nearest R64, the 64-bit root of the 64-bit quotient, and
  // |R64 - R| < 1.5 * 2^-64 * R (a half unit of the quotient halved by the root, then a half
  // unit of the root), which is below u / 2^9. So where R lies farther than u / 2^8 from each
  // midpoint, R64 lies on the same side of it as R and is not the midpoint: R64 and R round
  // alike.
  //
  // Where R lies: R - y = (q - y^2) / (R + y) = rho / (n * (R + y)) with rho = S - n * y^2, and
  // R + y = 2y within a relative 2^-52, so (R - y) / u = rho / (2 * n * y * u) to far better
  // than the margin. rho is computed without loss: y^2 = hi + lo exactly (Dekker's product of
  // Veltkamp halves, with no contraction into fused multiply-adds: the build turns it off),
  // hi = hh + hl with halves of 26 and 27 bits, so n * hh and n * hl are exact (n has at most
  // 11 bits); S - n * hh is exact (the two lie within a factor 2 of each other), and the two
  // last subtractions and n * lo round by at most 2^-53 of values below 2^-50 * S, while
  // n * y * u is about 2^-52 * S. Anything else goes the exact way.
  if (dividend >= 0x1p-900 && dividend < 0x1p900 && divisor >= 1 && divisor <= MaxFastDivisor) {
    const double n = divisor;
    const double y = std::sqrt(dividend / n);
    constexpr double Splitter = 0x1p27 + 1;
    const double yc = Splitter * y;
    const double yh = yc - (yc - y);
    const double yl = y - yh;
    const double hi = y * y;
    const double lo = ((yh * yh - hi) + 2 * yh * yl) + yl * yl;
    const double hc = Splitter * hi;
    const double hh = hc - (hc - hi);
    const double hl = hi - hh;
    const double rho = ((dividend - n * hh) - n * hl) - n * lo;

    const std::uint64_t bits = std::bit_cast<std::uint64_t>(y);
    const double unit =
        std::bit_cast<double>((bits & 0x7FF0000000000000u) - (std::uint64_t{52} << 52));
    const double half = n * y * unit;  // rho at a midpoint, up to its sign
    const bool bottomOfBinade = (bits & FractionMask) == 0;
    if (rho > half * (1 + 0x1p-7)) return std::bit_cast<double>(bits + 1);
    if (!(rho < 0 && bottomOfBinade)) {
      if (std::fabs(rho) < half * (1 - 0x1p-7)) return y;
      if (rho < -half * (1 + 0x1p-7)) return std::bit_cast<double>(bits - 1);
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
