#include "code_page.h"

#include <cstring>

namespace ordplan {

SingleByteCodePage::SingleByteCodePage(const std::array<char16_t, 256>& units) : decode_(units) {
  encode_.fill('?');
  for (int byte = 255; byte >= 0; --byte) encode_[units[byte]] = static_cast<unsigned char>(byte);
}

bool SingleByteCodePage::DecodeCharacter(std::span<const unsigned char> bytes,
                                         char16_t& unit) const {
  if (bytes.size() != 1) return false;
  unit = decode_[bytes[0]];
  return true;
}

void SingleByteCodePage::Encode(std::u16string_view text, std::string& out) const {
  for (char16_t unit : text) out.push_back(static_cast<char>(encode_[unit]));
}

namespace {

std::array<char16_t, 256> Windows1250Units() {
  std::array<char16_t, 256> units{};
  for (int byte = 0; byte < 128; ++byte) units[byte] = static_cast<char16_t>(byte);
  // clang-format off
  const char16_t upper[128] = {
      // 0x80
      0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
      0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
      // 0x90
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
      // 0xA0
      0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
      0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
      // 0xB0
      0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
      0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
      // 0xC0
      0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
      0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
      // 0xD0
      0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
      0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
      // 0xE0
      0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
      0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
      // 0xF0
      0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
      0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
  };
  // clang-format on
  for (int i = 0; i < 128; ++i) units[128 + i] = upper[i];
  return units;
}

}  // namespace

const SingleByteCodePage& Windows1250() {
  static const SingleByteCodePage codePage(Windows1250Units());
  return codePage;
}

std::string_view TextEncoder::EncodeNewChar(char16_t character) {
  EncodedChar& entry = chars_[character & 0xFF];
  std::string bytes;
  codePage_.Encode(std::u16string_view(&character, 1), bytes);
  if (bytes.size() > MaxCharBytes) bytes.resize(MaxCharBytes);
  entry.Character = character;
  entry.Length = static_cast<std::uint8_t>(bytes.size());
  std::memcpy(entry.Bytes, bytes.data(), bytes.size());
  return std::string_view(entry.Bytes, entry.Length);
}

std::string_view TextEncoder::EncodeNewText(std::u16string_view text) {
  EncodedText& entry = texts_[TextSlot(text)];
  entry.Text.assign(text);
  entry.Bytes.clear();
  codePage_.Encode(text, entry.Bytes);
  return entry.Bytes;
}

}  // namespace ordplan
