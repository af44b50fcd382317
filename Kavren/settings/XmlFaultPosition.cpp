/*
 * Scans a text once from front to back, going from one "<" to the next, and stops at the first
 * fault. Start tags go on a stack and end tags must match its top, so whatever is left on the
 * stack at the end was never closed.
 */
#include "Kavren/settings/XmlFaultPosition.h"

#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace kavren {

namespace {

// Bytes from 0x80 up are accepted without decoding, so UTF-8 names pass.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

bool FindXmlFaultPosition(const std::string& text, int* line, int* column) {
  const std::string_view s(text);
  // The line and column of an offset; UTF-8 continuation bytes add no column.
  const auto at = [&](size_t offset) {
    int l = 1, c = 1;
    for (size_t i = 0; i < offset && i < s.size(); ++i) {
      if (s[i] == '\n') {
        ++l;
        c = 1;
      } else if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
        ++c;
      }
    }
    *line = l;
    *column = c;
    // Always true, so that a fault can be reported and returned in one statement.
    return true;
  };
  const auto skipSpace = [&](size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
  };
  const auto name = [&](size_t i) {
    while (i < s.size() && IsNameChar(s[i])) ++i;
    return i;
  };
  struct Open {
    std::string_view name;
    size_t offset;
  };
  std::vector<Open> open;
  bool sawElement = false;
  size_t i = 0;
  while ((i = s.find('<', i)) != std::string_view::npos) {
    const size_t start = i;
    // Comments, declarations, character data and processing instructions end with their own mark.
    for (const auto& [begin, end] :
         {std::pair{"<!--", "-->"}, std::pair{"<![CDATA[", "]]>"}, std::pair{"<?", "?>"}, std::pair{"<!", ">"}}) {
      // The bare "<!" is last in the list because it also matches the start of comments and CDATA
      // sections.
      if (s.substr(i, std::string_view(begin).size()) != begin) continue;
      const size_t close = s.find(end, i + std::string_view(begin).size());
      if (close == std::string_view::npos) return at(start);
      i = close + std::string_view(end).size();
      break;
    }
    // The offset moved, so a section was skipped.
    if (i != start) continue;
    if (s.substr(i, 2) == "</") {
      const size_t nameEnd = name(i + 2);
      const size_t close = skipSpace(nameEnd);
      if (close >= s.size() || s[close] != '>') return at(close);
      if (open.empty() || open.back().name != s.substr(i + 2, nameEnd - i - 2)) return at(start);
      open.pop_back();
      i = close + 1;
      continue;
    }
    size_t p = name(i + 1);
    if (p == i + 1) return at(i + 1);
    const std::string_view elementName = s.substr(i + 1, p - i - 1);
    for (;;) {
      p = skipSpace(p);
      // A tag that runs into the end of the text is reported at its "<".
      if (p >= s.size()) return at(start);
      if (s[p] == '>' || s.substr(p, 2) == "/>") break;
      const size_t attributeEnd = name(p);
      if (attributeEnd == p) return at(p);
      p = skipSpace(attributeEnd);
      if (p >= s.size() || s[p] != '=') return at(p);
      p = skipSpace(p + 1);
      if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return at(p);
      // Searches for the same quote that opened the value; the other kind, or a ">", may stand
      // inside.
      const size_t quoteEnd = s.find(s[p], p + 1);
      if (quoteEnd == std::string_view::npos) return at(p);
      p = quoteEnd + 1;
    }
    sawElement = true;
    if (s[p] == '>') {
      open.push_back({elementName, start});
      i = p + 1;
    } else {
      i = p + 2;
    }
  }
  // The innermost open element is named: "<a><b>" gives column 4.
  if (!open.empty()) return at(open.back().offset);
  if (!sawElement) return at(s.size());
  return false;
}

}  // namespace kavren
