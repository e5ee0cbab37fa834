#include "view_text.h"

#include <cstdio>

#include "code_page.h"

namespace ordplan {

namespace {

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

}  // namespace

std::string Utf8Of(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string VisibleLabel(char16_t label) {
  std::string out;
  if (label < 0x20) {
    AppendUtf8(out, 0x2400u + label);
  } else if (label == 0x20) {
    AppendUtf8(out, 0x2420u);
  } else if (label == 0x7F) {
    AppendUtf8(out, 0x2421u);
  } else if (label >= 0x80 && label < 0xA0) {
    out = "U+" + Hex4(label);  // a C1 control character has no picture
  } else {
    out = Utf8Of(std::u16string_view(&label, 1));
  }
  return out;
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u" + Hex4(byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonString(std::u16string_view text) {
  std::string out = "\"";
  for (const char16_t unit : text) {
    if (unit == u'"' || unit == u'\\') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0) || (unit >= 0xD800 && unit < 0xE000)) {
      out += "\\u" + Hex4(unit);  // a control character, or half of a surrogate pair
    } else {
      out += Utf8Of(std::u16string_view(&unit, 1));
    }
  }
  return out + "\"";
}

std::string Digits(const UInt128& value) {
  if (value.High == 0) return std::to_string(value.Low);
  std::string digits;
  UInt128 rest = value;
  while (rest.High != 0 || rest.Low != 0) {
    std::uint64_t digit = 0;
    rest = Divide(rest, 10, digit);
    digits.insert(digits.begin(), static_cast<char>('0' + digit));
  }
  return digits;
}

std::string Grouped(const UInt128& value) {
  const std::string digits = Digits(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Grouped(std::int64_t value) {
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  return (value < 0 ? "-" : "") + Grouped(UInt128(magnitude));
}

std::string Quotient(std::int64_t numerator, std::int64_t denominator, int decimals) {
  const bool negative = numerator < 0;
  // |numerator| * 10^decimals, rounded: numerators are sums of 32-bit times, so 128 bits hold
  // the scaled value.
  UInt128 scaled(negative ? ~static_cast<std::uint64_t>(numerator) + 1
                          : static_cast<std::uint64_t>(numerator));
  for (int i = 0; i < decimals; ++i) scaled = scaled * 10u;
  std::uint64_t remainder = 0;
  const std::uint64_t divisor = static_cast<std::uint64_t>(denominator);
  UInt128 rounded = Divide(scaled, divisor, remainder);
  if (remainder >= divisor - remainder) rounded = rounded + UInt128(1);
  std::string digits = Digits(rounded);
  const std::size_t places = static_cast<std::size_t>(decimals);
  if (digits.size() <= places) digits = std::string(places + 1 - digits.size(), '0') + digits;
  std::string out = negative && (rounded.High != 0 || rounded.Low != 0) ? "-" : "";
  out += digits.substr(0, digits.size() - places);
  if (places > 0) out += "." + digits.substr(digits.size() - places);
  return out;
}

std::string Percent(std::int64_t part, std::int64_t whole) {
  const std::string text = Quotient(part * 100, whole, 1);
  if (part != 0 && text == "0.0") return "<0.1%";
  return text + "%";
}

}  // namespace ordplan
