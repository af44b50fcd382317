/*
 * Turns Windows LOGFONT descriptions into Pango fonts with Windows-style metrics, then measures
 * text and draws it with cairo. A face name resolves to one of a fixed set of families, the font's
 * own tables give its ascent, descent and em, and CFontObject keeps the resulting description and
 * metrics. Measuring and drawing both look up the calling thread's cache of shaped text, keyed by
 * font serial and string. The fontconfig configuration and rendering options are shared by the
 * whole process, while font maps, contexts, layouts and the cache belong to one thread each.
 */
#include "host/gdi/FontSystem.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/gdi/GdiObject.h"
#include "host/kernel/HostLog.h"

namespace host {
namespace {

// Four faces for each Liberation family and two for Tahoma. A face that ResolveFontFace can return
// needs its files here, because the configuration built from this list is the only one the font
// maps use.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf",
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

// Aliases so that anything fontconfig resolves stays inside the set, and a slanted Tahoma (which
// has no italic face) is made by shearing the upright one.
const char kConfigXml[] = R"(<?xml version="1.0"?>
<fontconfig>
  <alias binding="same"><family>Arial</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>Times New Roman</family><prefer><family>Liberation Serif</family></prefer></alias>
  <alias binding="same"><family>Courier New</family><prefer><family>Liberation Mono</family></prefer></alias>
  <alias binding="same"><family>MS Sans Serif</family><prefer><family>Tahoma</family></prefer></alias>
  <alias binding="same"><family>sans-serif</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>Liberation Serif</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>Liberation Mono</family></prefer></alias>
  <match target="font">
    <test name="slant" compare="eq"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name><matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix></times>
    </edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
  </match>
</fontconfig>
)";

// Built once, on first use, and shared by the font maps of all threads. The configuration starts
// out empty instead of loading the system's, so other installed fonts cannot change the result. A
// file that fails to load is logged and skipped.
FcConfig* GetPinnedConfig() {
  static FcConfig* config = [] {
    FcConfig* c = FcConfigCreate();
    for (const char* file : kFontFiles) {
      if (!FcConfigAppFontAddFile(c, reinterpret_cast<const FcChar8*>(file)))
        Log(ELogLevel::Warning, "Fonts: cannot load %s", file);
    }
    if (!FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kConfigXml), FcTrue))
      Log(ELogLevel::Warning, "Fonts: the alias configuration was refused");
    FcConfigBuildFonts(c);
    return c;
  }();
  return config;
}

// Both contexts of a thread take these same options, so widths measured on one agree with glyphs
// drawn on the other. With hinted metrics, advances are whole pixels. Pango copies the options, so
// this one object stays alive for later threads.
cairo_font_options_t* GetPinnedOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    return o;
  }();
  return options;
}

// Text shaped on the measuring context, kept so that measuring and drawing the same string shape
// it once, and a string drawn again each refresh (a list's rows) is not shaped again.
struct CShapedText {
  uint64_t m_nFont = 0;
  std::string m_text;
  // Reference held by the entry and released in ~CThreadFonts. Eviction keeps the layout and gives
  // it new text.
  PangoLayout* m_pLayout = nullptr;
  int m_nWidth = 0;
};

// The key does not own its text. A lookup key views the caller's buffer, so a cache hit copies no
// string, but a key stored in the index must view the entry's own m_text or it would dangle once
// the caller's buffer goes.
struct CShapedKey {
  uint64_t m_nFont;
  std::string_view m_text;
  bool operator==(const CShapedKey& other) const { return m_nFont == other.m_nFont && m_text == other.m_text; }
};

struct CShapedKeyHash {
  size_t operator()(const CShapedKey& key) const {
    // Multiplying spreads neighbouring serials over the whole word before the xor, so the same
    // string in several fonts does not cluster. A collision costs only time, since equality
    // compares both fields.
    return std::hash<std::string_view>()(key.m_text) ^ (std::hash<uint64_t>()(key.m_nFont) * 0x9E3779B97F4A7C15ULL);
  }
};

// Pango font maps are not shared between threads, so every drawing thread has its own.
struct CThreadFonts {
  PangoFontMap* m_pMap = nullptr;
  PangoContext* m_pContext = nullptr;
  PangoLayout* m_pLayout = nullptr;
  // Drawing follows the cairo context's transformation (rotated text), measuring never does.
  PangoContext* m_pDrawContext = nullptr;
  PangoLayout* m_pDrawLayout = nullptr;
  // Least recently used last; the map's keys view the entries' own strings.
  std::list<CShapedText> m_shaped;
  // List iterators stay valid when other entries are added or moved, which lets the index hold
  // them directly.
  std::unordered_map<CShapedKey, std::list<CShapedText>::iterator, CShapedKeyHash> m_shapedIndex;

  CThreadFonts() {
    m_pMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // Set before any context is created, so no font is ever looked up in the default
    // configuration.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_pMap), GetPinnedConfig());
    m_pContext = pango_font_map_create_context(m_pMap);
    pango_cairo_context_set_font_options(m_pContext, GetPinnedOptions());
    pango_cairo_context_set_resolution(m_pContext, 96.0);
    pango_context_set_round_glyph_positions(m_pContext, TRUE);
    m_pLayout = pango_layout_new(m_pContext);
    // Line separators in the text do not start a second line, so the extents always describe one
    // line.
    pango_layout_set_single_paragraph_mode(m_pLayout, TRUE);
    m_pDrawContext = pango_font_map_create_context(m_pMap);
    pango_cairo_context_set_font_options(m_pDrawContext, GetPinnedOptions());
    pango_cairo_context_set_resolution(m_pDrawContext, 96.0);
    pango_context_set_round_glyph_positions(m_pDrawContext, TRUE);
    m_pDrawLayout = pango_layout_new(m_pDrawContext);
    pango_layout_set_single_paragraph_mode(m_pDrawLayout, TRUE);
  }
  ~CThreadFonts() {
    // The keys view strings inside m_shaped, so the index goes first. The layouts are plain
    // pointers that the list would not release by itself.
    m_shapedIndex.clear();
    for (CShapedText& shaped : m_shaped) g_object_unref(shaped.m_pLayout);
    g_object_unref(m_pDrawLayout);
    g_object_unref(m_pDrawContext);
    g_object_unref(m_pLayout);
    g_object_unref(m_pContext);
    g_object_unref(m_pMap);
  }

  // The text shaped in the font, from the cache or shaped now (reusing the least recently used
  // entry's layout once the cache is full). Null for text too long to keep.
  const CShapedText* Shape(const CFontObject& font, const char* text, int length) {
    if (length > kMaxShapedLength) return nullptr;
    const CShapedKey key{font.m_nSerial, std::string_view(text, static_cast<size_t>(length))};
    auto found = m_shapedIndex.find(key);
    if (found != m_shapedIndex.end()) {
      // Splicing relinks the node without moving the entry, so the stored iterator and the key's
      // view of m_text both remain valid.
      m_shaped.splice(m_shaped.begin(), m_shaped, found->second);
      return &*found->second;
    }
    if (m_shaped.size() >= kShapedCapacity) {
      auto last = std::prev(m_shaped.end());
      // The old key must leave the index before m_text is overwritten below. It views that string,
      // so a later assign would change the key under the map and the entry could no longer be
      // found.
      m_shapedIndex.erase(CShapedKey{last->m_nFont, last->m_text});
      m_shaped.splice(m_shaped.begin(), m_shaped, last);
    } else {
      m_shaped.emplace_front();
      m_shaped.front().m_pLayout = pango_layout_new(m_pContext);
      pango_layout_set_single_paragraph_mode(m_shaped.front().m_pLayout, TRUE);
    }
    // The front entry is now either new or recycled, and in both cases absent from the index until
    // the emplace at the end. Its layout keeps its own copy of the font description, so an entry
    // may outlive the CFontObject it was shaped for.
    CShapedText& shaped = m_shaped.front();
    shaped.m_nFont = font.m_nSerial;
    shaped.m_text.assign(text, static_cast<size_t>(length));
    pango_layout_set_font_description(shaped.m_pLayout, font.m_pDescription);
    pango_layout_set_text(shaped.m_pLayout, text, length);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(shaped.m_pLayout, nullptr, &logical);
    shaped.m_nWidth = logical.width;
    // Made from shaped.m_text, after the assign, so that the key views storage living as long as
    // the entry. The returned pointer holds only until a later Shape on this thread recycles the
    // entry.
    m_shapedIndex.emplace(CShapedKey{shaped.m_nFont, shaped.m_text}, m_shaped.begin());
    return &shaped;
  }

  static constexpr size_t kShapedCapacity = 384;
  // Counted in bytes, not characters. Longer text is shaped afresh on each call, which bounds the
  // memory that the cached strings take.
  static constexpr int kMaxShapedLength = 512;
};

// Constructed at a thread's first use and destroyed when it exits, so nothing reached through it
// may be handed to another thread.
CThreadFonts& ThreadFonts() {
  thread_local CThreadFonts fonts;
  return fonts;
}

// Reads a 16-bit font table field, giving 0 when the table is absent or too short. Signed values
// are folded by hand: bytes FF 38 read as 65336, and subtracting 65536 gives -200.
int ReadBigEndian16(hb_blob_t* blob, unsigned offset, bool isSigned) {
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  if (!data || offset + 2 > length) return 0;
  unsigned value = (static_cast<unsigned char>(data[offset]) << 8) | static_cast<unsigned char>(data[offset + 1]);
  if (isSigned && value >= 0x8000) return static_cast<int>(value) - 0x10000;
  return static_cast<int>(value);
}

struct CFaceTables {
  int upem = 2048;
  int winAscent = 0;
  int winDescent = 0;
  int avgCharWidth = 0;
  int hheaAscent = 0;
  int hheaDescent = 0;
  int lineGap = 0;
  int maxAdvance = 0;
};

// The values are in font design units, so the size in the description does not matter. They are
// turned into pixels later by Scale.
CFaceTables ReadFaceTables(PangoFontDescription* description) {
  CFaceTables tables;
  PangoFont* font = pango_context_load_font(ThreadFonts().m_pContext, description);
  if (!font) return tables;
  // The HarfBuzz font belongs to the Pango font, so the latter is released only after the tables
  // have been read.
  hb_font_t* hbFont = pango_font_get_hb_font(font);
  hb_face_t* face = hbFont ? hb_font_get_face(hbFont) : nullptr;
  if (face) {
    tables.upem = static_cast<int>(hb_face_get_upem(face));
    hb_blob_t* os2 = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
    tables.avgCharWidth = ReadBigEndian16(os2, 2, true);
    tables.winAscent = ReadBigEndian16(os2, 74, false);
    tables.winDescent = ReadBigEndian16(os2, 76, false);
    hb_blob_destroy(os2);
    hb_blob_t* hhea = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
    tables.hheaAscent = ReadBigEndian16(hhea, 4, true);
    tables.hheaDescent = ReadBigEndian16(hhea, 6, true);
    tables.lineGap = ReadBigEndian16(hhea, 8, true);
    tables.maxAdvance = ReadBigEndian16(hhea, 10, false);
    hb_blob_destroy(hhea);
  }
  g_object_unref(font);
  if (tables.upem <= 0) tables.upem = 2048;
  if (tables.winAscent + tables.winDescent <= 0) {
    tables.winAscent = tables.hheaAscent;
    // The hhea descent is negative below the baseline while the win descent is positive, hence the
    // change of sign: -434 becomes 434.
    tables.winDescent = -tables.hheaDescent;
  }
  return tables;
}

// Design units to whole pixels, rounded to nearest: 1854 units at em 16 with 2048 units per em is
// 14.48, so 14.
int Scale(int units, int em, int upem) {
  return static_cast<int>(std::lround(static_cast<double>(units) * em / upem));
}

PangoFontDescription* DescribeFont(const LOGFONT& logFont, int em) {
  PangoFontDescription* d = pango_font_description_new();
  // One byte longer than the name field, so a name that fills all LF_FACESIZE bytes still ends in
  // a zero.
  char face[LF_FACESIZE + 1];
  std::memcpy(face, logFont.lfFaceName, LF_FACESIZE);
  face[LF_FACESIZE] = 0;
  pango_font_description_set_family(d, ResolveFontFace(face));
  // Only regular and bold faces are loaded, so weights collapse to two: 500 is drawn normal, 600
  // bold.
  pango_font_description_set_weight(d, logFont.lfWeight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, logFont.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units, so the em is in pixels and the contexts' resolution does
  // not scale it.
  pango_font_description_set_absolute_size(d, static_cast<double>(em) * PANGO_SCALE);
  return d;
}

}  // namespace

// Both pointers are borrowed from the calling thread's fonts: callers must not release them.
// MeasureUncached overwrites the layout's text and font, so its contents do not survive creating
// or measuring a font.
PangoContext* GetThreadPangoContext() { return ThreadFonts().m_pContext; }
PangoLayout* GetThreadLayout() { return ThreadFonts().m_pLayout; }

// Windows sizes a font from its OS/2 "win" ascent and descent: a negative height is the em, a
// positive one the cell (ascent + descent); the em is kept whole so hinting stays stable.
CFontMetrics ComputeFontMetrics(const LOGFONT& logFont, int* emOut) {
  PangoFontDescription* probe = DescribeFont(logFont, 100);
  CFaceTables t = ReadFaceTables(probe);
  pango_font_description_free(probe);

  CFontMetrics m;
  int cellUnits = t.winAscent + t.winDescent;
  if (logFont.lfHeight < 0) {
    // Negated in 64 bits: the most negative height has no positive int.
    m.m_nEm = static_cast<int>(std::min<int64_t>(2000, -static_cast<int64_t>(logFont.lfHeight)));
    m.m_nAscent = Scale(t.winAscent, m.m_nEm, t.upem);
    m.m_nDescent = Scale(t.winDescent, m.m_nEm, t.upem);
  } else {
    int cell = logFont.lfHeight > 0 ? logFont.lfHeight : 16;
    // Cell height to em. With ascent 1854, descent 434 and 2048 units per em, a cell of 16 gives
    // 16 * 2048 / 2288 = 14.3, so em 14. The ascent rounds to 13 and the descent takes the
    // remaining 3, so that the two add up to exactly 16.
    m.m_nEm = std::max(1, static_cast<int>(std::lround(static_cast<double>(cell) * t.upem / cellUnits)));
    m.m_nAscent = static_cast<int>(std::lround(static_cast<double>(cell) * t.winAscent / cellUnits));
    m.m_nDescent = cell - m.m_nAscent;
  }
  if (m.m_nEm > 2000) m.m_nEm = 2000;
  int hheaLine = t.hheaAscent - t.hheaDescent + t.lineGap;
  // The hhea line height beyond the win cell, or zero when the cell is already the taller. The
  // hhea descent is negative, so subtracting it adds its depth.
  m.m_nExternalLeading = std::max(0, Scale(hheaLine - cellUnits, m.m_nEm, t.upem));
  m.m_nAveCharWidth = Scale(t.avgCharWidth, m.m_nEm, t.upem);
  m.m_nMaxCharWidth = Scale(t.maxAdvance, m.m_nEm, t.upem);
  if (emOut) *emOut = m.m_nEm;
  return m;
}

namespace {

// Measures without the cache: a font's set-up measures single letters once, which would only
// push useful entries out.
int MeasureUncached(const CFontObject& font, const char* text, int length) {
  PangoLayout* layout = GetThreadLayout();
  // The layout is shared through GetThreadLayout, so attributes set by another user are cleared
  // before they can affect the width.
  pango_layout_set_attributes(layout, nullptr);
  pango_layout_set_font_description(layout, font.m_pDescription);
  pango_layout_set_text(layout, text, length);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return logical.width;
}

// Identifies fonts in the shaping caches. Unlike an address, a serial is not reused after a font
// is destroyed, so a stale entry cannot match a newer font and simply ages out. Atomic because
// fonts may be created on several threads.
std::atomic<uint64_t> g_nextFontSerial{1};

}  // namespace

CFontObject::CFontObject(const LOGFONT& logFont)
    : CGdiObject(EGdiKind::Font), m_logFont(logFont), m_nSerial(g_nextFontSerial.fetch_add(1)) {
  m_logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  int em = 0;
  m_metrics = ComputeFontMetrics(m_logFont, &em);
  // Must precede the loop below, which measures with this description.
  m_pDescription = DescribeFont(m_logFont, em);
  // The average width as the original OS/2 definition has it: lower-case letters and the space
  // weighted by their frequency in English text. Newer fonts store an average over all glyphs,
  // which would make dialog units wider than on Windows.
  static const int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                   56, 17, 4,  49, 56,  71, 31, 10, 18, 3,  18, 2, 166};
  long sum = 0;
  for (int i = 0; i < 27; ++i) {
    char c = i < 26 ? static_cast<char>('a' + i) : ' ';
    sum += static_cast<long>(MeasureUncached(*this, &c, 1)) * kWeights[i];
  }
  // The weights add up to 1000, so this is the weighted mean rounded to nearest: a sum of 5499
  // gives 5, 5500 gives 6. It replaces the OS/2 average that ComputeFontMetrics filled in.
  m_metrics.m_nAveCharWidth = static_cast<int>((sum + 500) / 1000);
}

CFontObject::~CFontObject() {
  if (m_pDescription) pango_font_description_free(m_pDescription);
}

const CFontMetrics& CFontObject::GetMetrics() { return m_metrics; }

int MeasureTextWidth(CFontObject& font, const char* text, int length) {
  // Also keeps negative lengths from Pango, which would read them as "up to the terminating zero",
  // and from the conversion to size_t in Shape.
  if (length <= 0) return 0;
  if (const CShapedText* shaped = ThreadFonts().Shape(font, text, length)) return shaped->m_nWidth;
  return MeasureUncached(font, text, length);
}

// The point (x, y) is the left end of the baseline, not the top of the cell. underlineAt is the
// byte offset of a single character to underline; a value outside the text underlines none.
void RenderTextLine(cairo_t* cr, CFontObject& font, int x, int y, const char* text, int length, int underlineAt,
                    uint32_t rgb) {
  if (length <= 0) return;
  CThreadFonts& fonts = ThreadFonts();
  cairo_save(cr);
  cairo_translate(cr, x, y);
  int escapement = font.m_logFont.lfEscapement % 3600;
  // Escapement is in tenths of a degree, counter-clockwise, while cairo's positive angles turn
  // clockwise with y pointing down: 900 becomes -pi/2. The glyphs and bars below are placed in
  // this turned frame.
  if (escapement != 0) cairo_rotate(cr, -escapement * M_PI / 1800.0);
  // Upright text is drawn at a whole-pixel translation, which shapes as on the measuring
  // context: the text measured just before is drawn as it was shaped.
  const CShapedText* shaped = escapement == 0 ? fonts.Shape(font, text, length) : nullptr;
  PangoLayout* layout = nullptr;
  if (shaped) {
    layout = shaped->m_pLayout;
  } else {
    // Taken by rotated text and by text too long for the cache. The layout must be told that its
    // context changed, or it could keep glyph positions worked out for an earlier transformation.
    pango_cairo_update_context(cr, fonts.m_pDrawContext);
    layout = fonts.m_pDrawLayout;
    pango_layout_context_changed(layout);
    pango_layout_set_font_description(layout, font.m_pDescription);
    pango_layout_set_text(layout, text, length);
    pango_layout_set_attributes(layout, nullptr);
  }
  int baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
  // The layout's origin is its top left corner, so it is raised by the baseline to put the
  // baseline at y = 0.
  cairo_move_to(cr, 0, -baseline);
  pango_cairo_show_layout(cr, layout);
  // Underlines and strike-outs are whole-pixel bars drawn here: Pango's are thinner than a pixel
  // at small sizes and vanish without antialiasing.
  const CFontMetrics& m = font.GetMetrics();
  // One pixel up to em 27, two from em 28.
  int thickness = std::max(1, m.m_nEm / 14);
  auto bar = [&](int from, int to, int y) {
    PangoRectangle a, b;
    pango_layout_index_to_pos(layout, from, &a);
    pango_layout_index_to_pos(layout, to, &b);
    // The width is negative for a right-to-left character, so the smaller edge is the left one.
    int x1 = PANGO_PIXELS(std::min(a.x, a.x + a.width));
    int x2 = PANGO_PIXELS(b.x);
    // No character starts at the end of the text, so the right edge comes from the logical extents
    // instead.
    if (to >= length) {
      PangoRectangle logical;
      pango_layout_get_pixel_extents(layout, nullptr, &logical);
      x2 = logical.x + logical.width;
    }
    cairo_rectangle(cr, x1, y, x2 - x1, thickness);
    cairo_fill(cr);
  };
  if (font.m_logFont.lfUnderline) bar(0, length, 1);
  // Offsets count from the baseline, negative upwards: an ascent of 13 puts the strike-out 4
  // pixels above it.
  if (font.m_logFont.lfStrikeOut) bar(0, length, -(m.m_nAscent / 3));
  if (underlineAt >= 0 && underlineAt < length)
    bar(underlineAt, static_cast<int>(g_utf8_next_char(text + underlineAt) - text), 1);
  cairo_restore(cr);
}

// Names match without regard to case. The result is never null and points to a string literal, so
// callers may keep it and must not free it.
const char* ResolveFontFace(const char* faceName) {
  struct Alias {
    const char* name;
    const char* face;
  };
  static const Alias kAliases[] = {
      {"arial", "Liberation Sans"},        {"helvetica", "Liberation Sans"},
      {"liberation sans", "Liberation Sans"}, {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},       {"liberation serif", "Liberation Serif"},
      {"courier new", "Liberation Mono"},  {"courier", "Liberation Mono"},
      {"liberation mono", "Liberation Mono"}, {"tahoma", "Tahoma"},
      {"ms sans serif", "Tahoma"},         {"ms shell dlg", "Tahoma"},
      {"ms shell dlg 2", "Tahoma"},        {"microsoft sans serif", "Tahoma"},
      {"system", "Tahoma"},
  };
  if (faceName) {
    for (const Alias& alias : kAliases)
      if (strcasecmp(alias.name, faceName) == 0) return alias.face;
  }
  // Windows substitutes Arial for a face it does not have.
  return "Liberation Sans";
}

}  // namespace host
