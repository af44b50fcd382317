#include "ShellLib/runscreen/InfoScreenFontManager.h"

#include <cstdio>
#include <map>
#include <tuple>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/sync/StaticCreationLock.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/gdi/DeviceContext.h"

namespace {

using CFontKey = std::tuple<std::string, LONG, LONG>;
using CFontCache = std::map<CFontKey, int>;

CFontCache& Cache() {
  static CFontCache* cache = nullptr;
  if (!cache) {
    LockStaticCreation();
    if (!cache) cache = new CFontCache;  // lives to the end of the process
    UnlockStaticCreation();
  }
  return *cache;
}

// A screen-compatible context with one font of the table selected, for measuring.
class CMeasuringDC {
 public:
  CMeasuringDC() : m_hDC(CreateCompatibleDC(nullptr)) {}
  ~CMeasuringDC() {
    if (m_hOld) SelectObject(m_hDC, m_hOld);
    if (m_hDC) DeleteDC(m_hDC);
  }
  CMeasuringDC(const CMeasuringDC&) = delete;
  CMeasuringDC& operator=(const CMeasuringDC&) = delete;
  bool Select(int index) {
    HFONT font = GetFontSlot(index);
    if (!m_hDC || !font) return false;
    HGDIOBJ old = SelectObject(m_hDC, font);
    if (!m_hOld) m_hOld = old;
    return true;
  }
  SIZE Extent(const std::string& text) const {
    SIZE size{0, 0};
    GetTextExtentPoint32(m_hDC, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }
  // Capital and digit height: the ascent without the internal leading.
  LONG CapitalHeight() const {
    TEXTMETRIC metrics{};
    GetTextMetrics(m_hDC, &metrics);
    return metrics.tmAscent - metrics.tmInternalLeading;
  }

 private:
  HDC m_hDC;
  HGDIOBJ m_hOld = nullptr;
};

bool HasDigit(const std::string& text) {
  for (char c : text)
    if (c >= '0' && c <= '9') return true;
  return false;
}
bool HasLowerCase(const std::string& text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

LONG Width(const RECT& rect) { return rect.right - rect.left; }
LONG Height(const RECT& rect) { return rect.bottom - rect.top; }

void Log(LONG level, const char* format, const std::string& text, const RECT& rect) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text.c_str(), static_cast<int>(Width(rect)),
                     static_cast<int>(Height(rect)));
}

// The search shared by the three choosers: the last font of [first, last] whose needs fit, or
// -1 when even the first does not.
template <class Needs>
int Search(int first, int last, const std::string& measured, const RECT& rect, Needs needs) {
  CMeasuringDC dc;
  int fitting = -1;
  for (int index = first; index <= last; ++index) {
    if (!dc.Select(index)) break;
    const SIZE need = needs(dc, measured);
    if (need.cy > Height(rect) || need.cx > Width(rect)) break;
    fitting = index;
  }
  return fitting;
}

}  // namespace

std::string GetInfoScreenFontName(int index) {
  char name[48];
  if (index >= kInfoLabelFontFirst && index <= kInfoLabelFontLast)
    std::snprintf(name, sizeof name, "eTextTileLabelFont%u", static_cast<unsigned>(index - kInfoLabelFontFirst + 1));
  else if (index >= kInfoValueFontFirst && index <= kInfoValueFontLast)
    std::snprintf(name, sizeof name, "eTextTileValueFont%u", static_cast<unsigned>(index - kInfoValueFontFirst + 1));
  else if (index >= kInfoIndicatorFontFirst && index <= kInfoIndicatorFontLast)
    std::snprintf(name, sizeof name, "eTextTileIndicatorFont%u",
                  static_cast<unsigned>(index - kInfoIndicatorFontFirst + 1));
  else if (index == kInfoIndicatorOutlineFont)
    return "eTextTileIndicatorOutlineFont1";
  else
    return "not a Info. Screen font !!!";
  return name;
}

std::string ZeroDigits(const std::string& text) {
  std::string zeroed = text;
  for (char& c : zeroed)
    if (c >= '0' && c <= '9') c = '0';
  return zeroed;
}

int CInfoScreenFontManager::LabelFont(const std::string& text, const RECT& rect) {
  const CFontKey key{ZeroDigits(text), Width(rect), Height(rect)};
  CFontCache& cache = Cache();
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  int index = Search(kInfoLabelFontFirst, kInfoLabelFontLast, text, rect,
                     [](const CMeasuringDC& dc, const std::string& t) { return dc.Extent(t); });
  if (index < 0) {
    Log(eTraceFatal,
        "CInfoScreenFontManager::LabelFont() Display string %s is too big for available display rect w:%d h:%d", text,
        rect);
    index = kInfoLabelFontFirst;
  }
  cache.emplace(key, index);
  return index;
}

int CInfoScreenFontManager::ValueFont(const std::string& text, const RECT& rect) {
  const std::string zeroed = ZeroDigits(text);
  const CFontKey key{zeroed, Width(rect), Height(rect)};
  CFontCache& cache = Cache();
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  // A word without digits that has lower-case letters needs its full height (descenders); digits
  // and capitals need only the capital height, so numbers may be drawn larger than words.
  const bool fullHeight = !HasDigit(zeroed) && HasLowerCase(zeroed);
  int index = Search(kInfoValueFontFirst, kInfoValueFontLast, zeroed, rect,
                     [fullHeight](const CMeasuringDC& dc, const std::string& t) {
                       SIZE size = dc.Extent(t);
                       if (!fullHeight) size.cy = dc.CapitalHeight();
                       return size;
                     });
  if (index < 0) index = kInfoValueFontFirst;
  cache.emplace(key, index);
  return index;
}

int CInfoScreenFontManager::IndicatorFont(const std::string& text, const RECT& rect) {
  const CFontKey key{text, Width(rect), Height(rect)};
  CFontCache& cache = Cache();
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  int index = Search(kInfoIndicatorFontFirst, kInfoIndicatorFontLast, text, rect,
                     [](const CMeasuringDC& dc, const std::string& t) {
                       SIZE size = dc.Extent(t);
                       size.cx = size.cx * 9 / 10;
                       size.cy = dc.CapitalHeight();
                       return size;
                     });
  if (index < 0) {
    Log(eTraceFatal,
        "CInfoScreenFontManager::IndicatorFont() Display string %s is too big for available display rect w:%d h:%d",
        text, rect);
    index = kInfoIndicatorFontFirst;
  }
  const std::string name = GetInfoScreenFontName(index);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                     " CInfoScreenFontManager::IndicatorFont() Adding font %s for indicator display rect w:%d h:%d",
                     name.c_str(), static_cast<int>(Width(rect)), static_cast<int>(Height(rect)));
  cache.emplace(key, index);
  return index;
}

size_t CInfoScreenFontManager::GetCacheSize() { return Cache().size(); }
void CInfoScreenFontManager::ClearCache() { Cache().clear(); }

void EnsureInfoScreenFonts() {
  // Pixel heights by group; the large display's fonts are about 1.8 times as tall.
  static const int kLabel[2] = {11, 13};
  static const int kValue[14] = {11, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 48, 56};
  static const int kIndicator[4] = {12, 16, 22, 30};
  const bool large = GetControlBoxType() == 3;
  // The fonts are made for one display size; when the control box changes (a test starting the
  // program on another box, say) they are made again, and the choices made with the old ones go.
  // So they are after the font table was made anew (a language load), which fills these slots
  // with the table's own texts: the information lines keep fonts that grow with their index.
  static int s_nMadeForLarge = -1;
  static unsigned s_nMadeForGeneration = 0;
  const unsigned generation = GetFontTableGeneration();
  const bool remake = s_nMadeForLarge != static_cast<int>(large) || s_nMadeForGeneration != generation;
  if (remake) CInfoScreenFontManager::ClearCache();
  s_nMadeForLarge = static_cast<int>(large);
  s_nMadeForGeneration = generation;
  auto make = [large, remake](int slot, const char* face, int height, int bold) {
    if (!remake && GetFontSlot(slot)) return;
    char spec[64];
    std::snprintf(spec, sizeof spec, "%s:%d:%d:0:0", face, large ? height * 9 / 5 : height, bold);
    SetFontFromSpec(slot, spec);
  };
  for (int i = 0; i < 2; ++i) make(kInfoLabelFontFirst + i, "Tahoma", kLabel[i], 0);
  for (int i = 0; i < 14; ++i) make(kInfoValueFontFirst + i, "Tahoma", kValue[i], 1);
  // The arrows are drawn with the font that carries the geometric shapes.
  for (int i = 0; i < 4; ++i) make(kInfoIndicatorFontFirst + i, "Arial", kIndicator[i], 0);
}
