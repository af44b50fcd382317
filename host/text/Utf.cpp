#include "host/text/Utf.h"

namespace host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(char32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point at s[*pos] and advances *pos. A malformed sequence yields U+FFFD and
// consumes only its longest valid prefix (at least one byte), the Unicode recommended practice,
// so a stray byte never swallows the characters after it. The second-byte ranges exclude
// overlong forms, surrogates and code points above U+10FFFF.
char32_t DecodeUtf8(std::string_view s, size_t* pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t lead = byte(*pos);
  if (lead < 0x80) {
    ++*pos;
    return lead;
  }
  size_t length;
  uint8_t low = 0x80, high = 0xBF;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++*pos;
    return kReplacement;
  }
  size_t i = *pos + 1;
  for (size_t k = 1; k < length; ++k, ++i) {
    if (i >= s.size()) {
      *pos = i;
      return kReplacement;
    }
    uint8_t b = byte(i);
    if (b < low || b > high) {
      *pos = i;
      return kReplacement;
    }
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  *pos = i;
  return cp;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) AppendUtf16(DecodeUtf8(utf8, &pos), &out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00), &out);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(kReplacement, &out);
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

std::u16string Utf16FromLeBytes(const void* data, size_t size) {
  std::u16string out;
  if (!data) return out;
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.reserve(size / 2 + 1);
  for (size_t i = 0; i + 1 < size; i += 2) out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  if (size % 2) out.push_back(static_cast<char16_t>(kReplacement));
  return out;
}

std::vector<uint8_t> Utf16ToLeBytes(std::u16string_view utf16, bool withTerminator) {
  std::vector<uint8_t> out;
  out.reserve((utf16.size() + 1) * 2);
  for (char16_t unit : utf16) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
  if (withTerminator) out.insert(out.end(), {0, 0});
  return out;
}

std::string Utf16LeBytesToUtf8(const void* data, size_t size) { return Utf16ToUtf8(Utf16FromLeBytes(data, size)); }

std::vector<uint8_t> Utf8ToUtf16LeBytes(std::string_view utf8, bool withTerminator) {
  return Utf16ToLeBytes(Utf8ToUtf16(utf8), withTerminator);
}

}  // namespace host
