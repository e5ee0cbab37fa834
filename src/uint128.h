// A 128-bit unsigned integer with the few operations that exact squares and the 64-bit-
// significand arithmetic need. Plain standard C++: two 64-bit halves, no compiler extension,
// no assumption about byte order.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace ordplan {

struct alignas(16) UInt128 {
  std::uint64_t High = 0;
  std::uint64_t Low = 0;

  constexpr UInt128() = default;
  constexpr UInt128(std::uint64_t low) : Low(low) {}  // NOLINT: widening, like the built-ins
  constexpr UInt128(std::uint64_t high, std::uint64_t low) : High(high), Low(low) {}

  friend constexpr bool operator==(const UInt128&, const UInt128&) = default;
  friend constexpr std::strong_ordering operator<=>(const UInt128& a, const UInt128& b) {
    if (a.High != b.High) return a.High <=> b.High;
    return a.Low <=> b.Low;
  }

  friend constexpr UInt128 operator+(const UInt128& a, const UInt128& b) {
    const std::uint64_t low = a.Low + b.Low;
    return UInt128(a.High + b.High + (low < a.Low ? 1 : 0), low);
  }
  friend constexpr UInt128 operator-(const UInt128& a, const UInt128& b) {
    return UInt128(a.High - b.High - (a.Low < b.Low ? 1 : 0), a.Low - b.Low);
  }
  // Shifts by 0 to 127 bits.
  friend constexpr UInt128 operator<<(const UInt128& a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return UInt128(a.Low << (shift - 64), 0);
    return UInt128(a.High << shift | a.Low >> (64 - shift), a.Low << shift);
  }
  friend constexpr UInt128 operator>>(const UInt128& a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return UInt128(0, a.High >> (shift - 64));
    return UInt128(a.High >> shift, a.Low >> shift | a.High << (64 - shift));
  }
};

// The number of bits of `value` without its leading zeros (0 for 0).
constexpr int BitWidth(const UInt128& value) {
  return value.High != 0 ? 64 + static_cast<int>(std::bit_width(value.High))
                         : static_cast<int>(std::bit_width(value.Low));
}

// The full product of two 64-bit integers, from four products of 32-bit halves.
constexpr UInt128 Multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highHigh = aHigh * bHigh;
  // The middle column: at most 3 * (2^32 - 1), no overflow.
  const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
  return UInt128(highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
                 (middle << 32) | (lowLow & 0xFFFFFFFFu));
}

// The low 128 bits of `a` times `b`.
constexpr UInt128 operator*(const UInt128& a, std::uint64_t b) {
  UInt128 product = Multiply(a.Low, b);
  product.High += a.High * b;
  return product;
}

// (high * 2^64 + low) / divisor and its remainder, for high < divisor (so that the quotient
// fits in 64 bits): long division in base 2^32 with the divisor normalized, each quotient
// digit estimated from the top digits and corrected at most twice.
constexpr std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                   std::uint64_t& remainder) {
  constexpr std::uint64_t Base = std::uint64_t{1} << 32;
  const int shift = std::countl_zero(divisor);
  divisor <<= shift;
  const std::uint64_t divisorHigh = divisor >> 32;
  const std::uint64_t divisorLow = divisor & 0xFFFFFFFFu;
  const std::uint64_t top = shift == 0 ? high : (high << shift | low >> (64 - shift));
  const std::uint64_t bottom = low << shift;
  const std::uint64_t bottomHigh = bottom >> 32;
  const std::uint64_t bottomLow = bottom & 0xFFFFFFFFu;

  std::uint64_t q1 = top / divisorHigh;
  std::uint64_t rest = top - q1 * divisorHigh;
  while (q1 >= Base || q1 * divisorLow > (rest << 32 | bottomHigh)) {
    --q1;
    rest += divisorHigh;
    if (rest >= Base) break;
  }
  const std::uint64_t middle = (top << 32) + bottomHigh - q1 * divisor;  // modulo 2^64
  std::uint64_t q0 = middle / divisorHigh;
  rest = middle - q0 * divisorHigh;
  while (q0 >= Base || q0 * divisorLow > (rest << 32 | bottomLow)) {
    --q0;
    rest += divisorHigh;
    if (rest >= Base) break;
  }
  remainder = ((middle << 32) + bottomLow - q0 * divisor) >> shift;
  return q1 << 32 | q0;
}

// `value` / divisor, for a divisor other than 0; the remainder goes to `remainder`.
constexpr UInt128 Divide(const UInt128& value, std::uint64_t divisor, std::uint64_t& remainder) {
  const std::uint64_t high = value.High / divisor;
  const std::uint64_t low = DivideWide(value.High % divisor, value.Low, divisor, remainder);
  return UInt128(high, low);
}

}  // namespace ordplan
