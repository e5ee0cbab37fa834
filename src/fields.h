// Rendering of the report's fields: characters, integers and fixed-point values, right-aligned
// in a field of a given width with space padding. A value wider than its field is never cut:
// the field grows.
//
// Character field of width w: w - 1 spaces (none for widths 0 and 1), then the character's
// bytes in the code page.
//
// Fixed-point field of width w with d decimals, for a 64-bit IEEE 754 value x:
//   - NaN is "Nan", infinities "+Inf" and "-Inf".
//   - A minus sign stands for every x whose sign bit is set, negative zero included.
//   - Two roundings decide the digits. First |x|, scaled by 10^-k to v with 1 <= v < 16 (k = 0
//     when |x| < 10; each scaling step divides by 10^j, rounded to a 64-bit significand), is
//     rounded to 17 decimal places: D = v * 10^17 rounded to a 64-bit significand and then to
//     an integer, ties to even (SeventeenDecimals, extended.h, which also names the limits).
//     The 19 digits of D are |x| to a multiple of 10^(k-17). Then those digits are rounded to
//     d decimals, a dropped part of one half or more rounding up.
//   - Magnitudes from about 10^36 (k > 35) are written in exponent form instead.
// So an exact tie of the binary value rounds up, and so does a value that lies below a tie by
// less than half a unit of the 17th decimal:
//   FormatFixed(2.5, 8, 3)       -> "   2.500"
//   FormatFixed(1.0 / 16, 10, 3) -> "     0.063"  (a single correct rounding gives 0.062)
//   FormatFixed(3.0 / 80, 10, 3) -> "     0.038"  (stored a little below 0.0375)
//   FormatFixed(1.0005, 10, 3)   -> "     1.000"  (stored about 1.07e-17 below 1.0005)
//   FormatFixed(9.9996, 8, 3)    -> "  10.000"
//   FormatFixed(30000, 8, 3)     -> "30000.000"  (nine characters: the field grows)
//   FormatFixed(-0.0, 8, 3)      -> "  -0.000"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "uint128.h"

namespace ordplan {

// Field widths from 0 to MaxFieldWidth and decimals from 0 to MaxFixedDecimals are rendered;
// larger ones are treated as these limits, negative ones as 0.
inline constexpr int MaxFieldWidth = 255;
inline constexpr int MaxFixedDecimals = 216;

// Room that any one field needs in an output buffer. A field shorter than MaxFieldScratch
// characters is copied out with one copy of MaxFieldScratch bytes, so it may write scratch
// bytes after its end, up to MaxFieldScratch bytes from its start.
inline constexpr std::size_t MaxFieldText = 512;
inline constexpr std::size_t MaxFieldScratch = 32;

// Writes the character field of the character whose bytes in the code page are `encoded` (at
// most MaxFieldText - MaxFieldWidth of them) to `out` and returns its length.
std::size_t FormatChar(std::string_view encoded, int width, char* out);

// Writes the integer field to `out` and returns its length: the decimal form ("-" for a
// negative value, no leading zeros), preceded by spaces up to `width` characters.
std::size_t FormatInteger(std::int64_t value, int width, char* out);
std::size_t FormatInteger(const UInt128& value, int width, char* out);

// Writes the fixed-point field to `out` and returns its length (rules above).
std::size_t FormatFixed(double value, int width, int decimals, char* out);

// The same field computed step by step in exact 64-bit-significand arithmetic, without the
// fast paths. FormatFixed gives the same text for every value; tests compare the two.
std::size_t FormatFixedStepByStep(double value, int width, int decimals, char* out);

}  // namespace ordplan
