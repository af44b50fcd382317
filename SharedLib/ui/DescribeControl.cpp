#include "SharedLib/ui/DescribeControl.h"

#include <cstdlib>

#include "host/text/Utf.h"

namespace {

// The code point of the UTF-8 sequence at text[*i], advancing *i past it; a byte that starts no
// valid sequence is taken alone, as its own value.
unsigned DecodeUtf8(const std::string& text, size_t* i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[k])); };
  const unsigned first = byte(*i);
  const size_t extra = first >= 0xF0 && first < 0xF8 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  if (extra == 0 || *i + extra >= text.size()) {
    ++*i;
    return first;
  }
  unsigned code = first & (0x3Fu >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    if ((byte(*i + k) & 0xC0) != 0x80) {
      ++*i;
      return first;
    }
    code = (code << 6) | (byte(*i + k) & 0x3F);
  }
  *i += extra + 1;
  return code;
}

void AppendUtf8(std::string* text, unsigned code) {
  std::u16string wide;
  if (code >= 0x10000) {
    wide.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
    wide.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
  } else {
    wide.push_back(static_cast<char16_t>(code));
  }
  *text += host::Utf16ToUtf8(wide);
}

}  // namespace

std::string QuoteTestString(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const unsigned code = DecodeUtf8(text, &i);
    if (code >= 256) {
      plain += "\\x" + std::to_string(code) + "#";
    } else {
      plain.append(text, start, i - start);
    }
  }
  std::string quoted = "\"";
  for (char c : plain) {
    switch (c) {
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      case '"': quoted += "\\\""; break;
      default: quoted.push_back(c);
    }
  }
  quoted += '"';
  return quoted;
}

std::string UnquoteTestString(const std::string& text) {
  if (text.size() < 2) return std::string();
  const std::string inner = text.substr(1, text.size() - 2);
  std::string plain;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\' || i + 1 >= inner.size()) {
      plain.push_back(inner[i]);
      continue;
    }
    const char next = inner[i + 1];
    if (next == 'n' || next == 't' || next == '"') {
      plain.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
      ++i;
    } else if (next == 'x') {
      const size_t end = inner.find('#', i + 2);
      char* stop = nullptr;
      const unsigned long code = end == std::string::npos ? 0 : std::strtoul(inner.c_str() + i + 2, &stop, 10);
      if (end != std::string::npos && stop == inner.c_str() + end && end > i + 2 && code <= 0x10FFFF) {
        AppendUtf8(&plain, static_cast<unsigned>(code));
        i = end;
      } else {
        plain.push_back(inner[i]);
      }
    } else {
      plain.push_back(inner[i]);
    }
  }
  return plain;
}
