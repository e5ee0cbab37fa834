#include "fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "extended.h"

namespace ordplan {

namespace {

int ClampWidth(int width) { return std::clamp(width, 0, MaxFieldWidth); }

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of `magnitude` so that they end just before `end`; returns the
// first digit's position.
char* WriteDigitsBackwards(std::uint64_t magnitude, char* end) {
  while (magnitude >= 100) {
    const unsigned pair = static_cast<unsigned>(magnitude % 100) * 2;
    magnitude /= 100;
    end -= 2;
    std::memcpy(end, DigitPairs + pair, 2);
  }
  if (magnitude >= 10) {
    end -= 2;
    std::memcpy(end, DigitPairs + magnitude * 2, 2);
  } else {
    *--end = static_cast<char>('0' + magnitude);
  }
  return end;
}

char* WriteDigitsBackwards(UInt128 magnitude, char* end) {
  constexpr std::uint64_t Chunk = 10'000'000'000'000'000'000u;  // 10^19
  while (magnitude.High != 0) {
    std::uint64_t low;
    magnitude = Divide(magnitude, Chunk, low);
    for (int i = 0; i < 19; ++i) {
      *--end = static_cast<char>('0' + low % 10);
      low /= 10;
    }
  }
  return WriteDigitsBackwards(magnitude.Low, end);
}

// Right-aligns the `length` characters at `text` in a field of `width` written to `out`.
std::size_t Align(const char* text, std::size_t length, int width, char* out) {
  const std::size_t field =
      std::max<std::size_t>(length, static_cast<std::size_t>(ClampWidth(width)));
  const std::size_t padding = field - length;
  std::memset(out, ' ', padding);
  std::memmove(out + padding, text, length);
  return field;
}

// Fields up to this length are copied out of the scratch buffer with one fixed-size copy.
constexpr std::size_t ShortField = MaxFieldScratch;

// The longest text written backwards into the scratch buffer: the 39 digits of a 128-bit
// integer and a sign. (A three-decimal field of the fast path is shorter: below 2^40, its
// 16 digits, the point and a sign.)
constexpr std::size_t LongestBackwardsText = 40;

// A scratch buffer in which a field is written backwards from End. Before End there is room
// for the longest text and for the padding of a short field; after it, for the rest of a short
// field's fixed-size copy, which starts at most ShortField bytes before End.
struct FieldScratch {
  static constexpr std::size_t Before = std::max(LongestBackwardsText, ShortField);
  char Text[Before + ShortField];
  char* const End = Text + Before;
  // Spaces before End for the padding of short fields, and after it for the fixed-size copy.
  FieldScratch() { std::memset(End - ShortField, ' ', 2 * ShortField); }

  // Copies the field that ends at End, of `length` characters right-aligned in `width`. A
  // short field is copied with ShortField bytes at once; the bytes after it are scratch.
  std::size_t CopyOut(const char* begin, int width, char* out) const {
    const std::size_t length = static_cast<std::size_t>(End - begin);
    const std::size_t field =
        std::max<std::size_t>(length, static_cast<std::size_t>(ClampWidth(width)));
    if (field <= ShortField) {
      std::memcpy(out, End - field, ShortField);
      return field;
    }
    return Align(begin, length, width, out);
  }
};

template <typename Magnitude>
std::size_t FormatSigned(bool negative, Magnitude magnitude, int width, char* out) {
  FieldScratch scratch;
  char* begin = WriteDigitsBackwards(magnitude, scratch.End);
  if (negative) *--begin = '-';
  return scratch.CopyOut(begin, width, out);
}

// The first `p` digits of S, rounded at digit p + 1 (half up), into `out`; for p >= 19 all of
// S followed by zeros.
void RoundDigits(const char s[19], int p, char* out) {
  if (p >= 19) {
    std::memcpy(out, s, 19);
    std::memset(out + 19, '0', static_cast<std::size_t>(p - 19));
    return;
  }
  std::memcpy(out, s, static_cast<std::size_t>(p));
  if (s[p] >= '5') {
    for (int i = p - 1; i >= 0; --i) {
      if (out[i] != '9') {
        ++out[i];
        break;
      }
      out[i] = '0';
    }
  }
}

std::size_t ExponentForm(bool negative, const char s[19], int k, int width, char* out) {
  const int n = std::clamp(ClampWidth(width) - 8, 2, 18);
  char digits[20];
  RoundDigits(s, n + 1, digits);
  const char* significant = digits;
  int exponent = k + 1;
  if (digits[0] == '0') {
    significant = digits + 1;
    exponent = k;
  }
  char text[40];
  std::size_t length = 0;
  text[length++] = negative ? '-' : ' ';
  text[length++] = significant[0];
  text[length++] = '.';
  std::memcpy(text + length, significant + 1, static_cast<std::size_t>(n - 1));
  length += static_cast<std::size_t>(n - 1);
  text[length++] = 'E';
  text[length++] = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  for (int divisor = 1000; divisor > 0; divisor /= 10) {
    text[length++] = static_cast<char>('0' + magnitude / divisor % 10);
  }
  return Align(text, length, width, out);
}

// |x| * 1000 rounded to an integer, as the fixed-point steps round it for three decimals,
// when that can be decided without the steps. The steps' digits differ from |x| * 1000 rounded
// to the nearest integer only within (q + 1) * 2^-55 + 2^-45 of a tie (q the integer part of
// |x| * 1000): the scaling and the first rounding move the value by at most |x| * 2^-63 +
// 10^(k-17) / 2. The double y = |x| * 1000 is within y * 2^-52 of the exact product, so where y
// lies farther than both from a tie, the digits are y rounded. Returns false when it cannot
// decide.
bool ThousandthsFast(double x, std::uint64_t& thousandths) {
  const double a = std::fabs(x);
  if (!(a < 0x1p40)) return false;  // not a number, infinite, or too large to decide here
  const double y = a * 1000;
  const std::uint64_t whole = static_cast<std::uint64_t>(y);  // y < 2^50: exact
  const double part = y - static_cast<double>(whole);         // exact
  if (!(std::fabs(part - 0.5) > y * 0x1p-51 + 0x1p-44)) return false;
  thousandths = whole + (part > 0.5 ? 1 : 0);
  return true;
}

// The fixed-point text of x to three decimals when ThousandthsFast decides it.
bool FixedThreeDecimalsFast(double x, int width, char* out, std::size_t& length) {
  std::uint64_t thousandths;
  if (!ThousandthsFast(x, thousandths)) return false;
  FieldScratch scratch;
  char* begin = scratch.End - 3;
  const unsigned decimals = static_cast<unsigned>(thousandths % 1000);
  begin[0] = static_cast<char>('0' + decimals / 100);
  std::memcpy(begin + 1, DigitPairs + decimals % 100 * 2, 2);
  *--begin = '.';
  begin = WriteDigitsBackwards(thousandths / 1000, begin);
  if (std::signbit(x)) *--begin = '-';
  length = scratch.CopyOut(begin, width, out);
  return true;
}

}  // namespace

std::size_t FormatChar(std::string_view encoded, int width, char* out) {
  const std::size_t padding = width > 1 ? static_cast<std::size_t>(ClampWidth(width) - 1) : 0;
  std::memset(out, ' ', padding);
  std::memcpy(out + padding, encoded.data(), encoded.size());
  return padding + encoded.size();
}

std::size_t FormatInteger(std::int64_t value, int width, char* out) {
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  return FormatSigned(value < 0, magnitude, width, out);
}

std::size_t FormatInteger(const UInt128& value, int width, char* out) {
  if (value.High == 0) return FormatSigned(false, value.Low, width, out);
  return FormatSigned(false, value, width, out);
}

std::size_t FormatFixedStepByStep(double value, int width, int decimals, char* out) {
  if (std::isnan(value)) return Align("Nan", 3, width, out);
  if (std::isinf(value)) return Align(value < 0 ? "-Inf" : "+Inf", 4, width, out);
  const int d = std::clamp(decimals, 0, MaxFixedDecimals);
  const bool negative = std::signbit(value);

  const ScaledDigits scaled = SeventeenDecimals(std::fabs(value));
  const char* s = scaled.Digits;
  const int k = scaled.Scale;
  if (k > 35) return ExponentForm(negative, s, k, width, out);

  const int p = k + 2 + d;
  char digits[MaxFixedDecimals + 40];
  RoundDigits(s, p, digits);

  char text[MaxFixedDecimals + 48];
  std::size_t length = 0;
  if (negative) text[length++] = '-';
  int first = 0;
  while (first < k + 1 && digits[first] == '0') ++first;  // keep the units digit
  for (int i = first; i < k + 2; ++i) text[length++] = digits[i];
  if (d > 0) {
    text[length++] = '.';
    std::memcpy(text + length, digits + k + 2, static_cast<std::size_t>(d));
    length += static_cast<std::size_t>(d);
  }
  return Align(text, length, width, out);
}

std::size_t FormatFixed(double value, int width, int decimals, char* out) {
  std::size_t length;
  if (decimals == 3 && FixedThreeDecimalsFast(value, width, out, length)) return length;
  return FormatFixedStepByStep(value, width, decimals, out);
}

}  // namespace ordplan
