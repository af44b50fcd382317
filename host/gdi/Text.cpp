// Text: metrics, extents, TextOut, ExtTextOut and DrawText.

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/gdi/DcObject.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/FontSystem.h"
#include "host/gdi/ShortenedText.h"
#include "host/win/WinError.h"

namespace host {

namespace {
std::mutex g_cutTextsLock;
std::vector<STextCut> g_cutTexts;
}  // namespace

void ForgetCutTextsOf(const void* window) {
  std::lock_guard<std::mutex> lock(g_cutTextsLock);
  std::erase_if(g_cutTexts, [window](const STextCut& cut) { return cut.m_pWindow == window; });
}

void NoteShortenedText(HDC hdc, const std::string& text) {
  auto dc = LookupDc(hdc);
  if (!dc || !dc->m_pTextWindow || text.empty()) return;
  const RECT room = dc->m_bHasTextBounds ? dc->m_textBounds : RECT{0, 0, 0, 0};
  std::lock_guard<std::mutex> lock(g_cutTextsLock);
  g_cutTexts.push_back(STextCut{dc->m_pTextWindow, text, room, room, true});
}

std::vector<STextCut> GetCutTexts() {
  std::lock_guard<std::mutex> lock(g_cutTextsLock);
  return g_cutTexts;
}

namespace {

// Notes a line of text (cell top-left at x, y, surface coordinates) that runs past the left or
// right edge of its room: the clip it was given, and on a window's screen DC what the window's
// parents leave it. Spaces around the text do not count; a line whose row does not show at all
// is not cut.
void NoteCutText(CDrawScope& scope, CFontObject& font, int x, int y, const char* text, int length, const RECT* clip) {
  CDcObject& dc = scope.Dc();
  // A memory DC made for a window's drawing has its bitmap as the room (surface coordinates).
  RECT room{0, 0, scope.Width(), scope.Height()};
  if (dc.m_bScreen) {
    if (!dc.m_bHasTextBounds) return;
    room = dc.m_textBounds;
  } else if (!dc.m_pTextWindow) {
    return;
  }
  int first = 0, last = length;
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  if (first == last) return;
  const CFontMetrics& m = font.GetMetrics();
  const int left = x + MeasureTextWidth(font, text, first);
  RECT drawn{left, y, left + MeasureTextWidth(font, text + first, last - first), y + m.m_nAscent + m.m_nDescent};
  if (clip) IntersectRect(&room, &room, clip);
  if (drawn.bottom <= room.top || drawn.top >= room.bottom) return;
  if (drawn.left >= room.left && drawn.right <= room.right) return;
  std::lock_guard<std::mutex> lock(g_cutTextsLock);
  g_cutTexts.push_back(
      STextCut{dc.m_pTextWindow, std::string(text + first, static_cast<size_t>(last - first)), drawn, room, false});
}

std::shared_ptr<CFontObject> FontOf(CDcObject& dc) {
  return dc.m_state.m_font ? dc.m_state.m_font : GetDefaultFont();
}

int Length(LPCSTR text, int c) {
  if (!text) return 0;
  return c < 0 ? static_cast<int>(std::strlen(text)) : c;
}

// Fills the rectangle (surface coordinates) with the background colour, through the clip.
void FillBackground(CDrawScope& scope, const RECT& r) {
  CBrushObject bk;
  bk.m_colour = scope.State().m_bkColour;
  FillRectWithBrush(scope, r, bk, R2_COPYPEN);
}

// Draws a line of text with its cell's top-left at (x, y) (surface coordinates), inside an
// extra clip rectangle when one is given.
void DrawCell(CDrawScope& scope, CFontObject& font, int x, int y, const char* text, int length, int underlineAt,
              const RECT* clip) {
  const CFontMetrics& m = font.GetMetrics();
  int width = MeasureTextWidth(font, text, length);
  int height = m.m_nAscent + m.m_nDescent;
  RECT cell{x, y, x + width, y + height};
  bool rotated = font.m_logFont.lfEscapement % 3600 != 0;
  if (!rotated) NoteCutText(scope, font, x, y, text, length, clip);
  RECT bounds = cell;
  if (rotated) {
    int reach = width + height;
    bounds = RECT{x - reach, y - reach, x + reach, y + reach};
  }
  // Italic and hinted glyphs may reach a little outside the advance box.
  InflateRect(&bounds, m.m_nEm / 2 + 2, 2);
  if (clip) IntersectRect(&bounds, &bounds, clip);
  RECT touched = scope.Touch(bounds);
  if (IsRectEmpty(&touched)) return;
  cairo_t* cr = scope.CreateCairo();
  if (clip) {
    cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
    cairo_clip(cr);
  }
  uint32_t colour = TargetPixel(scope, scope.State().m_textColour);
  if (rotated) {
    // The reference point is the cell's top-left corner; the baseline runs along the rotation.
    double angle = -(font.m_logFont.lfEscapement % 3600) * M_PI / 1800.0;
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    if (scope.State().m_nBkMode == OPAQUE) {
      uint32_t bk = TargetPixel(scope, scope.State().m_bkColour);
      cairo_set_source_rgb(cr, ((bk >> 16) & 0xFF) / 255.0, ((bk >> 8) & 0xFF) / 255.0, (bk & 0xFF) / 255.0);
      cairo_rectangle(cr, 0, 0, width, height);
      cairo_fill(cr);
    }
    cairo_rotate(cr, -angle);
    cairo_translate(cr, -x, -y);
    // RenderTextLine applies the rotation itself about the baseline origin.
    double bx = x + m.m_nAscent * std::sin(-angle);
    double by = y + m.m_nAscent * std::cos(angle);
    RenderTextLine(cr, font, static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by)), text, length,
                   underlineAt, colour);
  } else {
    if (scope.State().m_nBkMode == OPAQUE) {
      RECT bk = cell;
      if (clip) IntersectRect(&bk, &bk, clip);
      cairo_destroy(cr);
      FillBackground(scope, bk);
      cr = scope.CreateCairo();
      if (clip) {
        cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
        cairo_clip(cr);
      }
    }
    RenderTextLine(cr, font, x, y + m.m_nAscent, text, length, underlineAt, colour);
  }
  cairo_destroy(cr);
}

// Removes '&' prefixes; returns the byte offset (in the result) of the character to underline.
std::string StripPrefix(const std::string& text, int* underlineAt) {
  std::string out;
  *underlineAt = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
        continue;
      }
      if (i + 1 < text.size()) *underlineAt = static_cast<int>(out.size());
      continue;
    }
    out += text[i];
  }
  return out;
}

struct CLine {
  std::string m_text;
  int m_nUnderline = -1;
  int m_nWidth = 0;
};

// Breaks the text into lines: at line feeds unless single-line, and at spaces to fit the width
// when word-breaking. A word wider than the line stays whole, as on Windows.
std::vector<CLine> LayOut(CFontObject& font, const std::string& text, UINT format, int width) {
  std::vector<std::string> paragraphs;
  if (format & DT_SINGLELINE) {
    std::string one;
    for (char c : text)
      if (c != '\r' && c != '\n') one += c;
    paragraphs.push_back(one);
  } else {
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        paragraphs.push_back(current);
        current.clear();
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        current += text[i];
      }
    }
    paragraphs.push_back(current);
  }
  bool prefix = !(format & DT_NOPREFIX);
  std::vector<CLine> lines;
  auto addLine = [&](const std::string& raw) {
    CLine line;
    line.m_text = prefix ? StripPrefix(raw, &line.m_nUnderline) : raw;
    if (format & DT_EXPANDTABS) {
      std::string expanded;
      for (char c : line.m_text) expanded += c == '\t' ? std::string(8, ' ') : std::string(1, c);
      line.m_text = expanded;
    }
    line.m_nWidth = MeasureTextWidth(font, line.m_text.data(), static_cast<int>(line.m_text.size()));
    lines.push_back(line);
  };
  auto measure = [&](const std::string& raw) {
    int u;
    std::string t = prefix ? StripPrefix(raw, &u) : raw;
    return MeasureTextWidth(font, t.data(), static_cast<int>(t.size()));
  };
  for (const std::string& p : paragraphs) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      addLine(p);
      continue;
    }
    size_t start = 0;
    while (true) {
      // Extend word by word while the line fits.
      size_t end = start;
      size_t lastFit = std::string::npos;
      while (end <= p.size()) {
        size_t next = p.find(' ', end);
        if (next == std::string::npos) next = p.size();
        std::string candidate = p.substr(start, next - start);
        if (lastFit != std::string::npos && measure(candidate) > width) break;
        lastFit = next;
        if (next >= p.size()) break;
        end = next + 1;
      }
      if (lastFit == std::string::npos) lastFit = p.size();
      addLine(p.substr(start, lastFit - start));
      if (lastFit >= p.size()) break;
      start = lastFit;
      while (start < p.size() && p[start] == ' ') ++start;
      if (start >= p.size()) break;
    }
  }
  return lines;
}

// Shortens the line with "..." until it fits the width.
void EndEllipsis(CFontObject& font, CLine& line, int width) {
  if (line.m_nWidth <= width) return;
  std::string text = line.m_text;
  while (!text.empty()) {
    const char* end = text.data() + text.size();
    const char* prev = g_utf8_find_prev_char(text.data(), end);
    text.resize(prev ? static_cast<size_t>(prev - text.data()) : 0);
    std::string candidate = text + "...";
    int w = MeasureTextWidth(font, candidate.data(), static_cast<int>(candidate.size()));
    if (w <= width || text.empty()) {
      line.m_text = candidate;
      line.m_nWidth = w;
      if (line.m_nUnderline >= static_cast<int>(text.size())) line.m_nUnderline = -1;
      return;
    }
  }
}

}  // namespace
}  // namespace host

using namespace host;

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm) {
  auto dc = LookupDc(hdc);
  if (!dc || !lptm) return FALSE;
  std::shared_ptr<CFontObject> font;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
    font = FontOf(*dc);
  }
  const CFontMetrics& m = font->GetMetrics();
  TEXTMETRIC tm{};
  tm.tmAscent = m.m_nAscent;
  tm.tmDescent = m.m_nDescent;
  tm.tmHeight = m.m_nAscent + m.m_nDescent;
  tm.tmInternalLeading = tm.tmHeight - m.m_nEm;
  tm.tmExternalLeading = m.m_nExternalLeading;
  tm.tmAveCharWidth = m.m_nAveCharWidth;
  tm.tmMaxCharWidth = m.m_nMaxCharWidth;
  tm.tmWeight = font->m_logFont.lfWeight ? font->m_logFont.lfWeight : FW_NORMAL;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = static_cast<char>(0x7E);
  tm.tmDefaultChar = '?';
  tm.tmBreakChar = ' ';
  tm.tmItalic = font->m_logFont.lfItalic;
  tm.tmUnderlined = font->m_logFont.lfUnderline;
  tm.tmStruckOut = font->m_logFont.lfStrikeOut;
  // TMPF_VECTOR | TMPF_TRUETYPE, and "variable pitch" (the bit set) unless monospaced.
  bool mono = std::strcmp(ResolveFontFace(font->m_logFont.lfFaceName), "Liberation Mono") == 0;
  tm.tmPitchAndFamily = static_cast<BYTE>(0x06 | (mono ? 0 : 0x01) | (mono ? FF_MODERN : FF_SWISS));
  tm.tmCharSet = font->m_logFont.lfCharSet;
  *lptm = tm;
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  auto dc = LookupDc(hdc);
  if (!dc || !psizl || c < 0 || (!lpString && c > 0)) {
    if (dc) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<CFontObject> font;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
    font = FontOf(*dc);
  }
  const CFontMetrics& m = font->GetMetrics();
  psizl->cx = MeasureTextWidth(*font, lpString, c);
  psizl->cy = m.m_nAscent + m.m_nDescent;
  return TRUE;
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  return GetTextExtentPoint32(hdc, lpString, c, psizl);
}

BOOL GetTextExtentExPoint(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                          LPSIZE lpSize) {
  SIZE size;
  if (!GetTextExtentPoint32(hdc, lpszString, cchString, &size)) return FALSE;
  auto dc = LookupDc(hdc);
  std::shared_ptr<CFontObject> font;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
    font = FontOf(*dc);
  }
  // Per character: the extent of the text up to and including it (bytes of one character get
  // the same value).
  int fit = 0;
  int i = 0;
  while (i < cchString) {
    int next = static_cast<int>(g_utf8_next_char(lpszString + i) - lpszString);
    if (next > cchString) next = cchString;
    int extent = MeasureTextWidth(*font, lpszString, next);
    for (int k = i; k < next; ++k) {
      if (lpnDx) lpnDx[k] = extent;
    }
    if (extent <= nMaxExtent) fit = next;
    i = next;
  }
  if (lpnFit) *lpnFit = fit;
  if (lpSize) *lpSize = size;
  return TRUE;
}

int GetTextFace(HDC hdc, int c, LPSTR lpName) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  std::shared_ptr<CFontObject> font;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
    font = FontOf(*dc);
  }
  int length = static_cast<int>(std::strlen(font->m_logFont.lfFaceName));
  if (!lpName) return length + 1;
  if (c <= 0) return 0;
  int n = std::min(length, c - 1);
  std::memcpy(lpName, font->m_logFont.lfFaceName, static_cast<size_t>(n));
  lpName[n] = 0;
  return n;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT*) {
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  if (!lpString && c > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CDcState& s = scope.State();
  auto font = FontOf(scope.Dc());
  int ox = scope.Dc().OffsetX(), oy = scope.Dc().OffsetY();
  RECT rect{0, 0, 0, 0};
  bool hasRect = lprect != nullptr;
  if (hasRect) {
    rect = *lprect;
    OffsetRect(&rect, ox, oy);
  }
  if (hasRect && (options & ETO_OPAQUE)) FillBackground(scope, rect);
  int length = static_cast<int>(c);
  if (length == 0) return TRUE;
  const CFontMetrics& m = font->GetMetrics();
  int width = MeasureTextWidth(*font, lpString, length);
  if (s.m_nTextAlign & TA_UPDATECP) {
    x = s.m_position.x;
    y = s.m_position.y;
  }
  int left = x;
  switch (s.m_nTextAlign & TA_CENTER) {
    case TA_CENTER: left = x - width / 2; break;
    case TA_RIGHT: left = x - width; break;
    default: break;
  }
  int top = y;
  switch (s.m_nTextAlign & TA_BASELINE) {
    case TA_BASELINE: top = y - m.m_nAscent; break;
    case TA_BOTTOM: top = y - (m.m_nAscent + m.m_nDescent); break;
    default: break;
  }
  if (s.m_nTextAlign & TA_UPDATECP) {
    if ((s.m_nTextAlign & TA_CENTER) == TA_LEFT) s.m_position.x = x + width;
    else if ((s.m_nTextAlign & TA_CENTER) == TA_RIGHT) s.m_position.x = x - width;
  }
  // With an opaque rectangle the background is already painted; the text cell is not painted
  // again (that would spill outside a clipped rectangle).
  int savedMode = s.m_nBkMode;
  if (hasRect && (options & ETO_OPAQUE)) s.m_nBkMode = TRANSPARENT;
  DrawCell(scope, *font, left + ox, top + oy, lpString, length, -1, (hasRect && (options & ETO_CLIPPED)) ? &rect : nullptr);
  s.m_nBkMode = savedMode;
  return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOut(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

int DrawText(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (!lprc) return 0;
  CDrawScope scope(hdc);
  if (!scope.IsValid()) {
    if (!LookupDc(hdc)) return 0;
  }
  auto dc = LookupDc(hdc);
  std::shared_ptr<CFontObject> font;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
    font = FontOf(*dc);
  }
  std::string text(lpchText ? lpchText : "", static_cast<size_t>(Length(lpchText, cchText)));
  const CFontMetrics& m = font->GetMetrics();
  int lineHeight = m.m_nAscent + m.m_nDescent + ((format & DT_EXTERNALLEADING) ? m.m_nExternalLeading : 0);
  RECT r = *lprc;
  int width = r.right - r.left;
  std::vector<CLine> lines = LayOut(*font, text, format, width);
  if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) && !(format & DT_CALCRECT))
    for (CLine& line : lines) EndEllipsis(*font, line, width);
  int maxWidth = 0;
  for (const CLine& line : lines) maxWidth = std::max(maxWidth, line.m_nWidth);
  int totalHeight = lineHeight * static_cast<int>(lines.size());
  if (text.empty()) totalHeight = (format & DT_CALCRECT) ? lineHeight : 0;

  if (format & DT_CALCRECT) {
    if (text.empty()) {
      lprc->right = lprc->left;
      lprc->bottom = lprc->top + ((format & DT_SINGLELINE) ? lineHeight : 0);
      return (format & DT_SINGLELINE) ? lineHeight : 0;
    }
    lprc->right = lprc->left + maxWidth;
    lprc->bottom = lprc->top + totalHeight;
    return totalHeight;
  }
  if (!scope.IsValid() || lines.empty()) return totalHeight;

  int y = r.top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = r.top + ((r.bottom - r.top) - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = r.bottom - lineHeight;
  }
  int ox = scope.Dc().OffsetX(), oy = scope.Dc().OffsetY();
  RECT clip = r;
  OffsetRect(&clip, ox, oy);
  bool clipped = !(format & DT_NOCLIP);
  CDcState& s = scope.State();
  UINT savedAlign = s.m_nTextAlign;
  for (const CLine& line : lines) {
    int x = r.left;
    if (format & DT_CENTER) x = r.left + (width - line.m_nWidth) / 2;
    else if (format & DT_RIGHT) x = r.right - line.m_nWidth;
    bool prefixOnly = (format & DT_PREFIXONLY) != 0;
    int underline = (format & DT_HIDEPREFIX) ? -1 : line.m_nUnderline;
    if (!prefixOnly)
      DrawCell(scope, *font, x + ox, y + oy, line.m_text.data(), static_cast<int>(line.m_text.size()), underline,
               clipped ? &clip : nullptr);
    y += lineHeight;
  }
  s.m_nTextAlign = savedAlign;
  // With vertical alignment Windows returns the offset of the text's bottom from the top.
  if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) return y - r.top;
  return totalHeight;
}
