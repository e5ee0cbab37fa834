// The report's arithmetic with a 64-bit significand, exact on every processor.
//
// The critical ratio, the mean, the root-mean-square and the steps of the fixed-point field
// are defined as operations on binary floating-point values with a 64-bit significand (the
// 80-bit "extended" format), rounded to nearest with ties to even, whose results are then
// rounded to a double, again to nearest with ties to even. This module computes each of them
// exactly in integer arithmetic (`Extended`, a 64-bit significand and a binary exponent), so
// that every processor gives the same bits: no extended floating-point type of the compiler,
// no x87 control word, no 128-bit compiler type.
//
// The rules, with worked examples:
//
// - RoundedQuotient(a, b): a / b rounded to a 64-bit significand, then to a double. The two
//   roundings can end one unit in the last place away from a single correct rounding: the
//   critical ratio of due date 115 and processing time 2051 is 0x1.cb53c097c7156p-5 here,
//   where a plain double division gives 0x1.cb53c097c7155p-5 (the 64-bit quotient lies
//   exactly on the midpoint between the two doubles, and the tie goes to the even one). A
//   quotient by an integer of at most MaxFastDivisor in magnitude never shows this (proof at
//   the fast path), which covers every mean; the critical ratio's divisor is a processing
//   time, up to 2^31, and beyond that goes the exact way.
// - RoundedRootOfQuotient(a, b): the square root of a / b, where the quotient is rounded to a
//   64-bit significand, its root is rounded to a 64-bit significand, and only that root is
//   rounded to a double. Double rounding shows here too: the root-mean-square of one job of
//   squared tardiness 2435, sqrt(2435 / 1), is 0x1.8ac40868f92c2p+5, where sqrt(2435.0) gives
//   0x1.8ac40868f92c1p+5. The quotient must not be below zero (the caller raises the invalid
//   operation first); -0 has the root -0.
// - SeventeenDecimals(a): the fixed-point field's steps for a magnitude a >= 0. With k = 0 and
//   v = a when a < 10; otherwise, while the binary exponent e of v (2^e <= v < 2^(e+1)) gives
//   j = floor(e * 19728 / 65536) > 0, v := v / 10^j rounded to a 64-bit significand and
//   k := k + j. Then D = v * 10^17 rounded to a 64-bit significand and then to an integer, ties
//   to even; its 19 decimal digits are a to a multiple of 10^(k - 17). The rendering (fields.h)
//   rounds those digits half up, so:
//     1 / 16 -> "0.063"      (the exact tie 0.0625 rounds up)
//     3 / 80 -> "0.038"      (stored a little below 0.0375, but D ends in ...37500)
//     1.0005 -> "1.000"      (stored about 1.07e-17 below, D ends in ...99999 at the 17th)
//     9.9996 -> "10.000"     (the carry adds an integer digit)
//     30000  -> "30000.000"  (k = 4, v = 3)
//     -0     -> "-0.000"     (the sign comes from the sign bit, the digits from |x|)
//
// Limits. 10^j is exact in a 64-bit significand for j up to 27 (5^27 < 2^64): that covers every
// magnitude below 10^28, and the report's values all lie below 2^40. For larger magnitudes,
// which the report cannot reach, 10^j is formed as the products 10^27 * 10^27 * ... * 10^r,
// each rounded to a 64-bit significand, and the field shows what those steps give; that is the
// same on every processor, and equals what an x87 computes with the same steps. Doubles whose
// results would be subnormal are rounded at the subnormal's precision, once; no operation here
// can overflow a double (every result is at most the dividend or the root of it).
//
// Fast paths are plain double arithmetic that proves, by the bound stated beside it, when it
// gives the exact result, and hands every other case to the exact integer path; tests compare
// the two. They rely on double expressions being evaluated in double precision
// (FLT_EVAL_METHOD 0): a build with excess precision (32-bit x86 with the x87 instead of SSE2)
// is refused below, and the 32-bit x86 build uses SSE2 arithmetic.
#pragma once

#include <cfloat>
#include <cstdint>

#include "uint128.h"

namespace ordplan {

static_assert(FLT_EVAL_METHOD == 0,
              "double expressions must be evaluated in double: build 32-bit x86 with SSE2 "
              "(-msse2 -mfpmath=sse)");

// A binary floating-point value with a 64-bit significand: (-1)^Negative * Significand *
// 2^Exponent. Significand is 0 for zero, and otherwise has its top bit set.
struct Extended {
  bool Negative = false;
  std::uint64_t Significand = 0;
  int Exponent = 0;

  bool IsZero() const { return Significand == 0; }
  friend bool operator==(const Extended&, const Extended&) = default;
};

// The double nearest to `value`, ties to even; values below 2^63 convert in one instruction.
double NearestDoubleOfWide(const UInt128& value);
inline double NearestDouble(const UInt128& value) {
  if (value.High == 0 && (value.Low >> 63) == 0) {
    return static_cast<double>(static_cast<std::int64_t>(value.Low));
  }
  return NearestDoubleOfWide(value);
}

// Exact conversions. A double must be finite.
Extended ToExtended(double value);
Extended ToExtended(std::int64_t value);

// Rounded to a double, to nearest with ties to even (once, also for subnormal results).
double ToDouble(const Extended& value);

// The operations of the format, each rounded once to a 64-bit significand, to nearest with
// ties to even. The divisor must not be zero; the square root's operand must not be negative
// (-0 gives -0).
Extended Quotient(const Extended& dividend, const Extended& divisor);
Extended Product(const Extended& a, const Extended& b);
Extended SquareRoot(const Extended& value);

// Largest divisor magnitude for which the fast paths below decide.
inline constexpr std::int32_t MaxFastDivisor = 2047;

// dividend / divisor rounded to a 64-bit significand, then to a double. The dividend finite,
// the divisor not zero.
double RoundedQuotient(double dividend, std::int32_t divisor);
double RoundedQuotientExactly(double dividend, std::int32_t divisor);  // no fast path

// sqrt(dividend / divisor) with the quotient and the root rounded to a 64-bit significand and
// the root then to a double. The dividend finite, the divisor not zero, the quotient not below
// zero (+0 and -0 allowed).
double RoundedRootOfQuotient(double dividend, std::int32_t divisor);
double RoundedRootOfQuotientExactly(double dividend, std::int32_t divisor);  // no fast path

// The fixed-point field's first rounding: the 19 digits of D and the scale k (rules above).
struct ScaledDigits {
  char Digits[19];
  int Scale;
};
// `magnitude` must be finite and not negative (the sign bit is the field's business).
ScaledDigits SeventeenDecimals(double magnitude);

}  // namespace ordplan
