#include "NavigationEngineLib/entities/TextEntity.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "NavigationEngineLib/drawing/Palette.h"
#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/storage/SimpleStream.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/mfc/DC.h"
#include "host/text/Utf.h"

namespace {

constexpr const char* kFontNames[CTextEntity::kFontCount] = {
    "Arial",            // 0
    "Arial",            // 1
    "Times New Roman",  // 2
    "Courier New",      // 3
    "Tahoma",           // 4
};

int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

// The escapement of an angle in radians, in tenths of a degree; 0 for what is not a number.
LONG EscapementOf(double angle) { return CIntegerPoint::Truncate(angle * 1800.0 / kPi); }

// The width of the text on one line, in the font selected into the device context.
int32_t MeasureLine(HDC dc, const std::u16string& text, size_t start, size_t length) {
  const std::string utf8 = host::Utf16ToUtf8(std::u16string_view(text).substr(start, length));
  RECT rect{0, 0, 0, 0};
  DrawText(dc, utf8.data(), static_cast<int>(utf8.size()), &rect, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  return rect.right - rect.left;
}

}  // namespace

CTextEntity::CTextEntity() {
  m_vecPoints.resize(1);
  SetConnectable(false);
  SetFont(0, 0, 0, 0);
}

CTextEntity::CTextEntity(int fontIndex, int styleFlags, int alignment, const CIntegerPoint& insertion,
                         const CIntegerPoint& second, const std::u16string& text, double angle)
    : m_nAlignment(alignment >= 0 && alignment < 16 ? alignment : 0), m_dAngle(angle), m_strText(text) {
  m_vecPoints = {insertion};
  SetConnectable(false);
  m_nBoxWidth = CIntegerPoint::Wrap(std::llabs(int64_t{second.x} - insertion.x));
  SetFont(fontIndex, CIntegerPoint::Wrap(std::llabs(int64_t{second.y} - insertion.y)), styleFlags, angle);
}

int CTextEntity::FontIndexFromName(const char* face) {
  for (int i = 0; i < kFontCount; ++i) {
    if (face != nullptr && strcasecmp(face, kFontNames[i]) == 0) return i;
  }
  return 0;
}

const char* CTextEntity::FontNameFromIndex(int index) {
  return kFontNames[index >= 0 && index < kFontCount ? index : 0];
}

void CTextEntity::SetFont(int fontIndex, int32_t height, int styleFlags, double angle) {
  m_font = LOGFONT{};
  m_font.lfHeight = height;
  m_font.lfEscapement = m_font.lfOrientation = EscapementOf(angle);
  m_font.lfWeight = (styleFlags & kBold) != 0 ? FW_BOLD : FW_NORMAL;
  m_font.lfItalic = (styleFlags & kItalic) != 0;
  m_font.lfUnderline = (styleFlags & kUnderline) != 0;
  m_font.lfStrikeOut = (styleFlags & kStrikeOut) != 0;
  m_font.lfPitchAndFamily = 4;
  std::strncpy(m_font.lfFaceName, FontNameFromIndex(fontIndex), LF_FACESIZE - 1);
}

void CTextEntity::Draw(CForegroundArtist& artist, CDC* dc) {
  const COLORREF previous = dc->SetTextColor(CPaletteColour::FromPaletteIndex(GetColour()).ToColorRef());
  artist.DrawTextEntity(dc, *this);
  dc->SetTextColor(previous);
}

namespace {

// Lays the text out in the font selected into `dc` (LayoutText's work, on a context that exists).
void LayOutIn(HDC dc, const std::u16string& text, int32_t width, TextLineList& lines, int32_t& widest) {
  const auto length = static_cast<int64_t>(text.size());
  const int32_t whole = MeasureLine(dc, text, 0, text.size());
  if (width == 0 || whole <= 0) {
    // Unwrapped, and a text that measures nothing cannot give a characters-per-line estimate.
    lines.emplace_back(0, static_cast<int32_t>(length));
    widest = std::max(whole, 0);
    return;
  }
  const int64_t perLine = std::max<int64_t>(1, length * std::llabs(width) / whole);
  auto emit = [&](int64_t start, int64_t end) {
    lines.emplace_back(static_cast<int32_t>(start), static_cast<int32_t>(end - start));
    widest = std::max(widest, MeasureLine(dc, text, static_cast<size_t>(start), static_cast<size_t>(end - start)));
  };
  for (int64_t g = 0; g <= length;) {
    int64_t m = g;
    while (m < length && text[static_cast<size_t>(m)] != u'\n') ++m;
    const int64_t paragraph = g;
    while (g + perLine < m) {
      int64_t space = g + perLine - 1;
      while (space > g && text[static_cast<size_t>(space)] != u' ') --space;
      int64_t end = m;
      if (space > g) {
        end = space;
        while (end > g && text[static_cast<size_t>(end - 1)] == u' ') --end;
      } else {
        for (int64_t k = g + perLine - 1; k < m; ++k) {
          if (text[static_cast<size_t>(k)] == u' ') {
            end = k;
            break;
          }
        }
      }
      emit(g, end);
      g = end;
      while (g < m && text[static_cast<size_t>(g)] == u' ') ++g;
    }
    // The rest of the paragraph; an empty paragraph is an empty line, one the loop consumed
    // whole adds none.
    if (g < m || g == paragraph) emit(g, m);
    if (m >= length) break;
    g = m + 1;
  }
}

// What laying out texts costs, kept across entities: loading a drawing lays out thousands of
// texts in a handful of fonts, and making a font and a device context for each was most of the
// load. One measuring context per font (face, height, weight, italic, underline, strike-out; the
// measures do not depend on the escapement, which only turns the drawn text), and the layout of
// each (font, box width, text) once. Entries are never changed, so a layout taken from here is the
// one the text would get afresh; the layouts are dropped whole when they reach their bound.
class CTextLayoutCache {
 public:
  struct CLayout {
    TextLineList m_vecLines;
    int32_t m_nWidest = 0;
    TEXTMETRIC m_metrics{};
  };

  // Never destroyed: its fonts and device contexts belong to the host's tables, which may be
  // gone by the time statics are destroyed at exit.
  static CTextLayoutCache& Get() {
    static CTextLayoutCache* const cache = new CTextLayoutCache;
    return *cache;
  }

  // False when no device context or font can be made (the text then has no lines).
  bool Lay(const std::u16string& text, const LOGFONT& font, int32_t width, CLayout& out) {
    std::string key = FontKey(font);
    const size_t fontLength = key.size();
    key.append(reinterpret_cast<const char*>(&width), sizeof width);
    key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    std::lock_guard<std::mutex> guard(m_lock);
    if (const auto it = m_mapLayouts.find(key); it != m_mapLayouts.end()) {
      out = it->second;
      return true;
    }
    CFont* measuring = FontFor(key.substr(0, fontLength), font);
    if (measuring == nullptr) return false;
    CLayout layout;
    layout.m_metrics = measuring->m_metrics;
    if (!text.empty()) LayOutIn(measuring->m_hDC, text, width, layout.m_vecLines, layout.m_nWidest);
    if (m_mapLayouts.size() >= kMaxLayouts) m_mapLayouts.clear();
    out = layout;
    m_mapLayouts.emplace(std::move(key), std::move(layout));
    return true;
  }

 private:
  static constexpr size_t kMaxLayouts = 65536;
  static constexpr size_t kMaxFonts = 256;

  struct CFont {
    HDC m_hDC = nullptr;
    HFONT m_hFont = nullptr;
    TEXTMETRIC m_metrics{};
    ~CFont() {
      if (m_hFont != nullptr) DeleteObject(m_hFont);
      if (m_hDC != nullptr) DeleteDC(m_hDC);
    }
  };

  static std::string FontKey(const LOGFONT& font) {
    std::string key(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
    const int32_t fields[] = {font.lfHeight, font.lfWeight, font.lfItalic, font.lfUnderline, font.lfStrikeOut};
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(fields), sizeof fields);
    return key;
  }

  CFont* FontFor(const std::string& key, const LOGFONT& font) {
    if (const auto it = m_mapFonts.find(key); it != m_mapFonts.end()) return it->second.get();
    auto made = std::make_unique<CFont>();
    LOGFONT upright = font;
    upright.lfEscapement = upright.lfOrientation = 0;
    made->m_hDC = CreateCompatibleDC(nullptr);
    made->m_hFont = CreateFontIndirect(&upright);
    if (made->m_hDC == nullptr || made->m_hFont == nullptr) return nullptr;
    SelectObject(made->m_hDC, made->m_hFont);
    GetTextMetrics(made->m_hDC, &made->m_metrics);
    if (m_mapFonts.size() >= kMaxFonts) {
      // Layouts name fonts only by their key, so the fonts can go while the layouts stay.
      m_mapFonts.clear();
    }
    return m_mapFonts.emplace(key, std::move(made)).first->second.get();
  }

  std::mutex m_lock;
  std::unordered_map<std::string, std::unique_ptr<CFont>> m_mapFonts;
  std::unordered_map<std::string, CLayout> m_mapLayouts;
};

std::atomic<bool> g_bLayoutCache{true};

}  // namespace

void CTextEntity::SetLayoutCache(bool enabled) { g_bLayoutCache.store(enabled); }

int CTextEntity::LayoutText(const std::u16string& text, const LOGFONT& font, int32_t width, TextLineList& lines,
                            int32_t& widest, TEXTMETRIC* metrics) {
  widest = 0;
  if (text.empty()) return static_cast<int>(lines.size());
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT handle = CreateFontIndirect(&font);
  if (dc == nullptr || handle == nullptr) {
    if (handle != nullptr) DeleteObject(handle);
    if (dc != nullptr) DeleteDC(dc);
    return static_cast<int>(lines.size());
  }
  HGDIOBJ previous = SelectObject(dc, handle);
  if (metrics != nullptr) GetTextMetrics(dc, metrics);
  LayOutIn(dc, text, width, lines, widest);
  SelectObject(dc, previous);
  DeleteObject(handle);
  DeleteDC(dc);
  return static_cast<int>(lines.size());
}

void CTextEntity::UpdateExtent() {
  LOGFONT font = m_font;
  int64_t scale = 1;
  while (font.lfHeight > 100) {
    font.lfHeight /= 10;
    scale *= 10;
  }
  m_vecLines.clear();
  int32_t widest = 0;
  TEXTMETRIC metrics{};
  const auto width = static_cast<int32_t>(m_nBoxWidth / scale);
  CTextLayoutCache::CLayout layout;
  if (!g_bLayoutCache.load(std::memory_order_relaxed)) {
    LayoutText(m_strText, font, width, m_vecLines, widest, &metrics);
  } else if (!m_strText.empty() && CTextLayoutCache::Get().Lay(m_strText, font, width, layout)) {
    m_vecLines = std::move(layout.m_vecLines);
    widest = layout.m_nWidest;
    metrics = layout.m_metrics;
  }
  const int lines = static_cast<int>(m_vecLines.size());
  const double blockWidth = std::trunc(static_cast<double>(scale) * widest * 1.4);
  const int64_t spacing = int64_t{metrics.tmHeight} + metrics.tmExternalLeading;
  const double blockHeight = static_cast<double>(scale * spacing * lines);
  const int64_t descent = metrics.tmDescent, ascent = metrics.tmAscent;

  double x = 0;
  switch (m_nAlignment) {
    case 2:
    case 5:
    case 8:
    case 11: x = -blockWidth; break;
    case 1:
    case 4:
    case 7:
    case 10:
    case 13: x = -std::trunc(blockWidth / 2); break;
    case 12:
    case 14: x = std::trunc((m_nBoxWidth - blockWidth) / 2); break;
    default: x = 0; break;
  }
  int64_t y = 0;  // font units
  switch (m_nAlignment) {
    case 0:
    case 1:
    case 2:
    case 15: y = -descent; break;
    case 6:
    case 7:
    case 8: y = (lines % 2 == 0 ? 0 : -descent - ascent / 2) - lines * spacing / 2; break;
    case 9:
    case 10:
    case 11: y = -lines * spacing; break;
    case 12:
    case 13:
    case 14: y = -lines * spacing / 2; break;
    default: y = 0; break;
  }
  double dy = static_cast<double>(y * scale), dx = x;
  const double theta = m_font.lfEscapement * kPi / 1800.0;
  const double c = std::cos(theta), s = std::sin(theta);
  if (theta != 0) {
    const double rx = dx * c - dy * s, ry = dx * s + dy * c;
    dx = rx;
    dy = ry;
  }
  // The block: a corner at the anchor, its width along theta and its height across it (toward +y
  // when not turned).
  const double ax = m_vecPoints[0].x + dx, ay = m_vecPoints[0].y + dy;
  const double xs[4] = {ax, ax + blockWidth * c, ax - blockHeight * s, ax + blockWidth * c - blockHeight * s};
  const double ys[4] = {ay, ay + blockWidth * s, ay + blockHeight * c, ay + blockWidth * s + blockHeight * c};
  const auto [minX, maxX] = std::minmax_element(xs, xs + 4);
  const auto [minY, maxY] = std::minmax_element(ys, ys + 4);
  m_extent = CIntegerRect::FromCorners({CIntegerPoint::Truncate(*minX), CIntegerPoint::Truncate(*minY)},
                                       {CIntegerPoint::Truncate(*maxX), CIntegerPoint::Truncate(*maxY)});
}

LWKReadError::ERR CTextEntity::ReadRecord(const EntityAbortCallback&, CSimpleStream& stream) {
  // Colour code [0], font index [1], height [2-5], style [6], angle [7-10], extent [11-26],
  // insertion point [27-34], alignment [35], character count [36-37].
  uint8_t header[38];
  if (!stream.Read(header, sizeof header)) return LWKReadError::eFileInvalid;
  const int fontIndex = header[1];
  if (fontIndex >= kFontCount) return LWKReadError::eFileInvalid;
  const int count = header[36] | header[37] << 8;
  CDesignMemoryCharge& charge = GetMemoryCharge();
  charge.Reset();
  if (!charge.Add(uint64_t{sizeof(char16_t)} * static_cast<uint64_t>(count))) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "CTextEntity::ReadRecord() text allocation failed");
    return LWKReadError::eOutOfMemory;
  }
  // Read in pieces, so that a large count in a short record allocates nothing it cannot fill.
  std::u16string text;
  for (int done = 0; done < count;) {
    const int piece = std::min(count - done, 256);
    uint8_t bytes[512];
    if (!stream.Read(bytes, static_cast<UINT>(piece * 2))) return LWKReadError::eFileInvalid;
    for (int i = 0; i < piece; ++i) text.push_back(static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    done += piece;
  }
  if (text.empty()) return LWKReadError::eIgnoreEntity;
  float angle = 0;
  std::memcpy(&angle, header + 7, sizeof angle);
  m_nColour = ColourFromFileCode(header[0]);
  m_extent = CIntegerRect::FromCorners({ReadInt32(header + 11), ReadInt32(header + 15)},
                                       {ReadInt32(header + 19), ReadInt32(header + 23)});
  m_nBoxWidth = m_extent.GetWidth() >= 0 ? m_extent.GetWidth() : 0;  // a wrapped-around width: unwrapped
  SetFont(fontIndex, ReadInt32(header + 2), header[6], angle);
  m_nAlignment = header[35] < 16 ? header[35] : 0;
  m_strText = std::move(text);
  m_vecPoints = {CIntegerPoint{ReadInt32(header + 27), ReadInt32(header + 31)}};
  SetConnectable(false);
  UpdateExtent();
  return LWKReadError::eNoError;
}
