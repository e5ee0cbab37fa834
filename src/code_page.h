// Code pages: single-byte ones given by a table, and the conversions the report makes into
// one, each done once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform.h"

namespace ordplan {

// A code page in which each of the 256 bytes stands for one UTF-16 code unit, and a code unit
// that no byte stands for is written as '?'.
class SingleByteCodePage final : public CodePage {
 public:
  explicit SingleByteCodePage(const std::array<char16_t, 256>& units);

  bool DecodeCharacter(std::span<const unsigned char> bytes, char16_t& unit) const override;
  void Encode(std::u16string_view text, std::string& out) const override;

 private:
  std::array<char16_t, 256> decode_;
  std::array<unsigned char, 65536> encode_;
};

// Windows-1250, the Central European code page ordplan uses on systems without an ANSI code
// page. The five bytes the code page leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) stand for
// the C1 controls of the same number, so every byte reads as a character and is written back
// as the same byte.
const SingleByteCodePage& Windows1250();

// Converts characters and texts to a code page, keeping recent conversions: a conversion
// depends only on what is converted, so the report's fixed texts and the job labels are
// converted once and then copied. The bytes are those of CodePage::Encode.
class TextEncoder {
 public:
  // The most bytes one UTF-16 code unit converts to that Encode(char16_t) keeps; a longer
  // conversion (no code page has one) is cut after them.
  static constexpr std::size_t MaxCharBytes = 13;

  explicit TextEncoder(const CodePage& codePage) : codePage_(codePage) {}
  TextEncoder(const TextEncoder&) = delete;
  TextEncoder& operator=(const TextEncoder&) = delete;

  // The bytes of `character`, valid until the next conversion of a character.
  std::string_view Encode(char16_t character) {
    const EncodedChar& entry = chars_[character & 0xFF];
    if (entry.Length != 0 && entry.Character == character) [[likely]] {
      return std::string_view(entry.Bytes, entry.Length);
    }
    return EncodeNewChar(character);
  }

  // The bytes of `text`, valid until the next conversion of a text.
  std::string_view Encode(std::u16string_view text) {
    const EncodedText& entry = texts_[TextSlot(text)];
    if (entry.Text == text) [[likely]] {
      return entry.Bytes;
    }
    return EncodeNewText(text);
  }

  const CodePage& Target() const { return codePage_; }

 private:
  struct EncodedChar {
    char16_t Character = 0;
    std::uint8_t Length = 0;  // 0: empty (a character that converts to nothing is not kept)
    char Bytes[MaxCharBytes] = {};
  };
  struct EncodedText {
    std::u16string Text;
    std::string Bytes;
  };
  static constexpr std::size_t TextSlots = 16;
  static std::size_t TextSlot(std::u16string_view text) {
    return (text.size() * 31 + (text.empty() ? 0 : text[0])) % TextSlots;
  }
  std::string_view EncodeNewChar(char16_t character);
  std::string_view EncodeNewText(std::u16string_view text);

  const CodePage& codePage_;
  std::array<EncodedChar, 256> chars_;  // by the low byte of the code unit
  std::array<EncodedText, TextSlots> texts_;
};

}  // namespace ordplan
