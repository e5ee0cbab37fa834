// Texts of the report view: UTF-8 from the report's UTF-16 labels, escaping for HTML and JSON,
// and numbers written for people and for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "uint128.h"

namespace ordplan {

// `text` in UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf8Of(std::u16string_view text);

// A label as a person reads it: the character in UTF-8, a control character as its picture
// (U+2400 to U+2421: a tab shows as ␉), a space as ␠.
std::string VisibleLabel(char16_t label);

// `text` (UTF-8) with &, <, >, " and ' escaped for HTML and XML.
std::string Escaped(std::string_view text);

// `text` as a JSON string with its quotes: ", \ and the control characters escaped, the rest in
// UTF-8.
std::string JsonString(std::u16string_view text);
std::string JsonString(std::string_view utf8);

// Decimal digits, and digits in groups of three with commas ("3,628,800").
std::string Digits(const UInt128& value);
std::string Grouped(std::int64_t value);
std::string Grouped(const UInt128& value);

// numerator / denominator (denominator > 0) to `decimals` decimals, an exact tie rounded away
// from zero: Quotient(5, 3, 3) is "1.667", Quotient(-1, 8, 2) "-0.13".
std::string Quotient(std::int64_t numerator, std::int64_t denominator, int decimals);

// A share in per cent with one decimal ("12.5%"), of `part` in `whole` (whole > 0); a share
// that is not 0 but rounds to 0.0 is written "<0.1%".
std::string Percent(std::int64_t part, std::int64_t whole);

}  // namespace ordplan
