#include "SharedLib/text/Utf8Conversion.h"

#include <cstdint>

#include "host/win/WinError.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

size_t InsertWideAsUtf8(std::string* text, size_t position, const char16_t* wide, size_t length) {
  if (!text || position > text->size() || (!wide && length)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (length == 0) return 0;
  std::string out;
  out.reserve(3 * length + 3);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = wide[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < length && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
        uint32_t u = 0x10000 + ((c & 0x3FF) << 10) + (wide[i + 1] & 0x3FF);
        out.push_back(static_cast<char>(0xF0 | ((u >> 18) & 0x7)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        ++i;
      } else {
        out.append("\xEF\xBF\xBD");
      }
    } else {
      out.push_back(static_cast<char>(0xE0 | ((c >> 12) & 0xF)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  text->insert(position, out);
  return out.size();
}

std::string WideToUtf8String(const char16_t* wide, size_t length) {
  std::string text;
  InsertWideAsUtf8(&text, 0, wide, length);
  return text;
}

size_t InsertUtf8AsWide(std::u16string* text, size_t position, const char* utf8, size_t length) {
  if (!text || position > text->size() || (!utf8 && length)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (length == 0) return 0;
  const auto* s = reinterpret_cast<const uint8_t*>(utf8);
  std::u16string out;
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    uint8_t b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
    } else if (b >= 0xC0 && b <= 0xDF && i + 1 < length && IsContinuation(s[i + 1])) {
      out.push_back(b <= 0xC1 ? kReplacement : static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F)));
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF && i + 2 < length && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2])) {
      if (b == 0xE0 && s[i + 1] < 0xA0)
        out.push_back(kReplacement);
      else
        out.push_back(static_cast<char16_t>(((b & 0xF) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)));
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF7 && i + 3 < length && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2]) &&
               IsContinuation(s[i + 3])) {
      uint32_t cp = (static_cast<uint32_t>(b & 0x7) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                    (s[i + 3] & 0x3F);
      // Unsigned, so that an overlong form (below U+10000) wraps far above the limit.
      uint32_t u = cp - 0x10000;
      if (u > 0xFFFFF) {
        out.push_back(kReplacement);
      } else {
        out.push_back(static_cast<char16_t>(0xD800 | (u >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (u & 0x3FF)));
      }
      i += 4;
    } else {
      out.push_back(kReplacement);
      ++i;
    }
  }
  text->insert(position, out);
  return out.size();
}
