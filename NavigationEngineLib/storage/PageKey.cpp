/*
 * Turns page keys into stream names and names back into keys. Parsing raises the name to capitals
 * and tries the numbered forms in turn, then the two fixed names; a small matcher walks form and
 * text together, its helpers moving one shared position. "-5X12X3.ZRV" gives kind 2, x -5, y 12
 * and id 3, and formatting that key gives the same name again.
 */
#include "NavigationEngineLib/storage/PageKey.h"

#include <cctype>
#include <cstdio>

namespace {

// Reads an optionally signed decimal number at `pos` within [low, high]; advances pos past it.
bool ReadNumber(const std::string& text, size_t* pos, long low, long high, long* value) {
  size_t i = *pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digits = i;
  long number = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number = number * 10 + (text[i++] - '0');
    // Tested after every digit, so number is at most 1000000 before a step and 10000009 after it,
    // which a 32-bit long holds.
    if (number > 1000000) return false;  // far beyond every field: no overflow
  }
  // A sign alone is no number.
  if (i == digits) return false;
  if (negative) number = -number;
  if (number < low || number > high) return false;
  *value = number;
  *pos = i;
  return true;
}

bool ReadText(const std::string& text, size_t* pos, const char* literal) {
  const std::string part(literal);
  // The position cannot lie past the end of the text, as it moves only over matched characters;
  // compare would throw if it did.
  if (text.compare(*pos, part.size(), part) != 0) return false;
  *pos += part.size();
  return true;
}

// Matches `form`, in which '#' is a signed 16-bit number and '+' an unsigned one, against the
// whole of `text`.
bool Match(const std::string& text, const char* form, long* numbers) {
  size_t pos = 0;
  int n = 0;
  for (const char* f = form; *f; ++f) {
    if (*f == '#' || *f == '+') {
      if (!ReadNumber(text, &pos, *f == '#' ? -32768 : 0, *f == '#' ? 32767 : 65535, &numbers[n++])) return false;
    } else {
      const char literal[2] = {*f, 0};
      if (!ReadText(text, &pos, literal)) return false;
    }
  }
  // Text left over is a mismatch: "3X4.LWK2" is no tile.
  return pos == text.size();
}

}  // namespace

std::string FormatPageKeyName(const CPageKey& key) {
  char name[64];
  switch (key.kind) {
    case ePageAvoidance: return "AVOIDANCE.LWK";
    case ePageBoundary: std::snprintf(name, sizeof name, "BOUNDARY-%d.LWK", key.id); break;
    case ePageSurfaceTile: std::snprintf(name, sizeof name, "%dX%dX%d.ZRV", key.x, key.y, key.id); break;
    case ePageAlignment: std::snprintf(name, sizeof name, "ALIGNMENT-%d.LWK", key.id); break;
    case ePageLineworkTile: std::snprintf(name, sizeof name, "%dX%d.LWK", key.x, key.y); break;
    case ePage3DLinework: return "3D-ALL.LWK";
    // No form in ParsePageKeyName matches this name, so it does not come back as a key.
    default: std::snprintf(name, sizeof name, "KIND-%d", key.kind); break;
  }
  return name;
}

bool ParsePageKeyName(const std::string& name, CPageKey* key) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A failed form may leave numbers behind: "3X4.LWK" sets n[0] and n[1] under the first form. The
  // form that matches writes every slot its branch reads.
  long n[3] = {};
  CPageKey parsed;
  if (Match(upper, "#X#X+.ZRV", n)) {
    parsed.kind = ePageSurfaceTile;
    parsed.x = static_cast<int16_t>(n[0]);
    parsed.y = static_cast<int16_t>(n[1]);
    parsed.id = static_cast<uint16_t>(n[2]);
  } else if (Match(upper, "#X#.LWK", n)) {
    parsed.kind = ePageLineworkTile;
    parsed.x = static_cast<int16_t>(n[0]);
    parsed.y = static_cast<int16_t>(n[1]);
  } else if (Match(upper, "BOUNDARY-+.LWK", n)) {
    parsed.kind = ePageBoundary;
    parsed.id = static_cast<uint16_t>(n[0]);
  } else if (Match(upper, "ALIGNMENT-+.LWK", n)) {
    parsed.kind = ePageAlignment;
    parsed.id = static_cast<uint16_t>(n[0]);
  } else if (upper == "3D-ALL.LWK") {
    parsed.kind = ePage3DLinework;
  } else if (upper == "AVOIDANCE.LWK") {
    parsed.kind = ePageAvoidance;
  } else {
    return false;
  }
  *key = parsed;
  return true;
}
