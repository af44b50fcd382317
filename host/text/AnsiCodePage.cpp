#include "host/text/AnsiCodePage.h"

#include <cstdint>

#include "host/text/Utf.h"

namespace host {

namespace {

// The characters of bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char16_t CharacterOfByte(uint8_t byte) { return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte; }

char ByteOfCharacter(char16_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<char>(character);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == character) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  std::u16string wide;
  wide.reserve(ansi.size());
  for (char c : ansi) wide.push_back(CharacterOfByte(static_cast<uint8_t>(c)));
  return Utf16ToUtf8(wide);
}

std::string Utf8ToAnsi(std::string_view utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  std::string ansi;
  ansi.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    // A character beyond the basic plane (a surrogate pair) is one character the code page lacks.
    if (wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
      ++i;
    ansi.push_back(wide[i] >= 0xD800 && wide[i] < 0xE000 ? '?' : ByteOfCharacter(wide[i]));
  }
  return ansi;
}

}  // namespace host
