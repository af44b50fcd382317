#pragma once
// The fonts of the information lines: labels use font-table entries 18 and 19, values 20 to 33
// and indicators 34 to 37, each group growing with its index. A chooser tries its group from the
// smallest font up and answers the last one that fits the rectangle. The answers are kept in one
// process-wide cache keyed by (text, width, height); label and value texts have their digits
// replaced by "0" first, so a changing number of the same shape stays on one cache entry.
// UI thread only (the cache is made under the static-creation lock).

#include <string>

#include "host/gdi/GdiTypes.h"

constexpr int kInfoLabelFontFirst = 18;
constexpr int kInfoLabelFontLast = 19;
constexpr int kInfoValueFontFirst = 20;
constexpr int kInfoValueFontLast = 33;
constexpr int kInfoIndicatorFontFirst = 34;
constexpr int kInfoIndicatorFontLast = 37;
constexpr int kInfoIndicatorOutlineFont = 39;

// "eTextTileLabelFont1" ... for the entries above; "not a Info. Screen font !!!" otherwise.
std::string GetInfoScreenFontName(int index);

// The text with every decimal digit replaced by "0".
std::string ZeroDigits(const std::string& text);

class CInfoScreenFontManager {
 public:
  // Font-table indexes; the font itself is GetFontSlot(index).
  int LabelFont(const std::string& text, const RECT& rect);
  int ValueFont(const std::string& text, const RECT& rect);
  int IndicatorFont(const std::string& text, const RECT& rect);

  // Entries of the cache, for tests and the benchmark.
  static size_t GetCacheSize();
  static void ClearCache();
};

// Makes the information-line fonts from built-in specifications sized for the control box type,
// growing with their index as the choosers need: all of them when the box or the font table
// changed since the last call (a language load fills these slots with the table's own texts),
// otherwise only the slots that are empty. Called again after every making of the font table.
void EnsureInfoScreenFonts();
