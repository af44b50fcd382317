/*
 * Draws text mixed with small pictures and builds the picture references that callers put into
 * such text. Painting runs from WM_PAINT to Draw, which cuts the text at line feeds and percent
 * signs and hands the parts to DrawPiece, DrawBitmap and DrawForwardArrow. These share one drawing
 * position, m_nX and m_nY, which Draw resets for a paint and the parts move on, so they must run
 * in the order of the text. The window's text messages are answered from m_strText rather than by
 * the base class.
 */
#include "SharedLib/ui/controls/IconStatic.h"

#include <cmath>
#include <cstring>

#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/units/Utilities.h"
#include "host/gdi/Gdi.h"
#include "host/resources/ResourceModule.h"
#include "host/text/Utf.h"

namespace {

constexpr UINT kLevelTextId = 20271;
constexpr double kZero = 1e-9;
constexpr UINT kForwardArrow = 0;  // the one picture drawn as a polygon

struct CPicture {
  // Compared with the text right after the percent sign, with no end mark needed: "%upper" gives
  // the up picture followed by "per". The first matching row wins, so a new name that begins
  // another name must stand after the longer one.
  const char* m_pszName;
  UINT m_nBitmapId;  // kForwardArrow: the arrow
  int m_nOffset;     // downwards, in pixels
  int m_nExtraSpace;
};

// In the order in which they are tried ("pitch-" before "pitchlevel" matters not: neither is a
// prefix of the other).
const CPicture kPictures[] = {
    {"grade/", 20256, 0, 1},        {"grade\\", 20257, 0, 1},
    {"level", 20258, 0, 1},         {"forward", kForwardArrow, 0, 0},
    {"fine", 20260, 3, 0},          {"medium", 20261, 2, 0},
    {"coarse", 20259, 1, 0},        {"up", 20262, 3, 0},
    {"down", 20263, 2, 0},          {"left", 20264, 3, 0},
    {"right", 20265, 3, 0},         {"lgrade", 20266, 3, 0},
    {"lneggrade", 20617, 3, 0},     {"lcross", 20267, 3, 0},
    {"lnegcross", 20618, 3, 0},     {"pitch-", 20268, 0, 0},
    {"pitch+", 20269, 0, 0},        {"pitchlevel", 20270, 0, 0},
    {"fwdslope-", 20498, 0, 0},     {"fwdslope+", 20497, 0, 0},
    {"fwdslopelevel", 20496, 0, 0},
};

constexpr int kArrowWidth = 25;

// Uses the pen and brush already selected into dc. The shaft runs from row y + 3 to y + 11 and the
// head from y - 2 to y + 16, so the shape starts two pixels above the given position.
void PolygonAt(HDC dc, int x, int y) {
  const POINT points[] = {{x, y + 3},      {x, y + 11},     {x + 14, y + 11}, {x + 14, y + 16},
                          {x + 23, y + 7}, {x + 14, y - 2}, {x + 14, y + 3}};
  Polygon(dc, points, 7);
}

std::string ThreeWayGlyph(double x, bool level, const char* levelName, const char* positive, const char* negative) {
  if (level || std::fabs(x) < kZero) return levelName;
  return x > 0 ? positive : negative;
}

}  // namespace

// Does not repaint; the colour shows at the next paint. The flag is needed because 0 is a real
// colour, black, and cannot stand for "not set".
void CIconStatic::SetFillColour(COLORREF colour) {
  m_crBackground = colour;
  m_bBackgroundSet = true;
}

// A control from a dialog template exists before this object is attached to it, so WM_CREATE does
// not reach WindowProc and the text is fetched from the window here.
void CIconStatic::PreSubclassWindow() {
  const int length = ::GetWindowTextLength(m_hWnd);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::GetWindowText(m_hWnd, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  m_strText = text;
}

LRESULT CIconStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (create && create->lpszName) m_strText = create->lpszName;
      return CStatic::WindowProc(message, wParam, lParam);
    }
    // The message stops here and does not reach the base class, so WM_GETTEXT and WM_GETTEXTLENGTH
    // have to be answered from m_strText as well. Setting the same text again causes no repaint.
    case WM_SETTEXT: {
      const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (text != m_strText) {
        m_strText = text;
        Invalidate();
      }
      return 0;
    }
    case WM_GETTEXT: {
      // wParam counts the terminator too: 6 gives at most five characters and the zero. A size of
      // 0 must leave first, since the subtraction below would wrap round to a huge count.
      if (wParam == 0 || !lParam) return 0;
      const size_t length = std::min(m_strText.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), m_strText.data(), length);
      reinterpret_cast<char*>(lParam)[length] = '\0';
      return static_cast<LRESULT>(length);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(m_strText.size());
    case WM_PAINT: {
      CPaintDC dc(this);
      Draw(&dc);
      return 0;
    }
    case WM_DESCRIBE_CONTROL:
      *reinterpret_cast<std::string*>(wParam) = "CIconStatic";
      *reinterpret_cast<std::string*>(lParam) = host::Utf16ToUtf8(EscapeForDescription(host::Utf8ToUtf16(m_strText)));
      return 1;
    default: return CStatic::WindowProc(message, wParam, lParam);
  }
}

namespace {

int TextWidth(HDC dc, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

}  // namespace

void CIconStatic::DrawPiece(HDC dc, const std::string& piece) {
  if (piece.empty()) return;
  const int width = TextWidth(dc, piece);
  if (m_nX + width <= m_rcClient.right) {
    TextOut(dc, m_nX, m_nY, piece.c_str(), static_cast<int>(piece.size()));
    m_nX += width;
    return;
  }
  // Too long for the rest of the line: wrapped at spaces as a static wraps its text, each line's
  // words drawn together; a word that starts a line is drawn whole even when it is wider.
  std::string line;
  size_t start = 0;
  while (start < piece.size()) {
    const size_t wordStart = piece.find_first_not_of(' ', start);
    size_t end = wordStart == std::string::npos ? piece.size() : piece.find(' ', wordStart);
    if (end == std::string::npos) end = piece.size();
    // The word keeps the spaces before it, so gaps survive when words are joined on one line; on a
    // wrap they are dropped and the new line starts at the word itself.
    const std::string word = piece.substr(start, end - start);
    // The second half prevents a wrap while nothing stands on the line yet, which would only put
    // an empty line before a word too wide for any line.
    if (m_nX + TextWidth(dc, line + word) > m_rcClient.right && (m_nX > m_rcClient.left || !line.empty())) {
      TextOut(dc, m_nX, m_nY, line.c_str(), static_cast<int>(line.size()));
      m_nY += m_nLineHeight;
      m_nX = m_rcClient.left;
      line = wordStart == std::string::npos ? std::string() : piece.substr(wordStart, end - wordStart);
    } else {
      line += word;
    }
    start = end;
  }
  TextOut(dc, m_nX, m_nY, line.c_str(), static_cast<int>(line.size()));
  m_nX += TextWidth(dc, line);
}

void CIconStatic::DrawForwardArrow(HDC dc) {
  const COLORREF colour = GetTextColor(dc);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  PolygonAt(dc, m_nX, m_nY);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);

  // The arrow reaches above the control; draw it on the parent as well at the same screen place
  // so that the part outside is seen.
  if (HWND parent = ::GetParent(m_hWnd)) {
    POINT at{m_nX, m_nY};
    ::ClientToScreen(m_hWnd, &at);
    ::ScreenToClient(parent, &at);
    HDC parentDc = ::GetDC(parent);
    const COLORREF parentColour = GetTextColor(parentDc);
    HPEN parentPen = CreatePen(PS_SOLID, 1, parentColour);
    HBRUSH parentBrush = CreateSolidBrush(parentColour);
    HGDIOBJ p = SelectObject(parentDc, parentPen);
    HGDIOBJ b = SelectObject(parentDc, parentBrush);
    PolygonAt(parentDc, at.x, at.y);
    SelectObject(parentDc, p);
    SelectObject(parentDc, b);
    DeleteObject(parentPen);
    DeleteObject(parentBrush);
    ::ReleaseDC(parent, parentDc);
  }
  m_nX += kArrowWidth;
}

void CIconStatic::DrawBitmap(HDC dc, UINT bitmapId, int offset, int extraSpace) {
  HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(MapDisplayResourceId(bitmapId)));
  // Without a bitmap x stays put, so the text after it closes up.
  if (!bitmap) return;
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, m_nX, m_nY + offset, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  m_nX += info.bmWidth + extraSpace;
}

void CIconStatic::Draw(CDC* cdc) {
  const HDC dc = cdc->GetSafeHdc();
  GetClientRect(&m_rcClient);
  m_nX = m_rcClient.left;
  m_nY = m_rcClient.top;
  HBRUSH fill = CreateSolidBrush(m_bBackgroundSet ? m_crBackground : GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &m_rcClient, fill);
  DeleteObject(fill);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  // DrawPiece needs this for its wraps, so it is set after the font is selected and before the
  // first piece.
  m_nLineHeight = metrics.tmHeight;

  std::string rest = m_strText;
  while (true) {
    const size_t percent = rest.find('%');
    const size_t lineFeed = rest.find('\n');
    if (percent == std::string::npos && lineFeed == std::string::npos) {
      DrawPiece(dc, rest);
      break;
    }
    // npos is the largest size_t, so a missing line feed or percent sign compares as lying behind
    // the other, and whichever comes first in the text is handled.
    if (lineFeed < percent) {
      DrawPiece(dc, rest.substr(0, lineFeed));
      m_nY += metrics.tmHeight;
      m_nX = m_rcClient.left;
      rest.erase(0, lineFeed + 1);
      continue;
    }
    const CPicture* match = nullptr;
    for (const CPicture& picture : kPictures) {
      // A percent sign at the very end is allowed: compare accepts a start equal to the length and
      // sees an empty rest.
      if (rest.compare(percent + 1, std::strlen(picture.m_pszName), picture.m_pszName) == 0) {
        match = &picture;
        break;
      }
    }
    if (!match) {
      // The sign is drawn with the text before it and scanning goes on behind it: "Valve 50%" is
      // drawn whole and leaves an empty rest, which ends the loop.
      DrawPiece(dc, rest.substr(0, percent + 1));
      rest.erase(0, percent + 1);
      continue;
    }
    DrawPiece(dc, rest.substr(0, percent));
    if (match->m_nBitmapId == kForwardArrow) {
      DrawForwardArrow(dc);
    } else {
      DrawBitmap(dc, match->m_nBitmapId, match->m_nOffset, match->m_nExtraSpace);
    }
    rest.erase(0, percent + 1 + std::strlen(match->m_pszName));
  }
  SelectObject(dc, oldFont);
}

std::string GetSlopeGlyph(double x) { return ThreeWayGlyph(x, false, " %level", " %grade/", " %grade\\"); }
std::string GetGradeDirectionGlyph(double x) { return ThreeWayGlyph(x, false, " %level", " %lgrade", " %lneggrade"); }
std::string GetCrossDirectionGlyph(double x) { return ThreeWayGlyph(x, false, " %level", " %lcross", " %lnegcross"); }

bool IsLevelText(const std::string& text) {
  if (text.empty()) return false;
  // 1e308 marks text that is no number, so such text is not taken for zero and goes on to the
  // comparison with the resource string.
  const double value = StringToDouble(text, 1e308);
  if (value != 1e308 && std::fabs(value) < kZero) return true;
  return text == LoadResourceStringOrEmpty(kLevelTextId);
}

// The shown text outranks the value: 0.001 shown as "0.00" gives " %level", while 0.001 shown as
// "0.001" gives " %grade/".
std::string GetSlopeGlyphForText(double x, const std::string& text) {
  return IsLevelText(text) ? " %level" : GetSlopeGlyph(x);
}

std::string GetPitchGlyphForText(double x, const std::string& text) {
  return ThreeWayGlyph(x, IsLevelText(text), " %pitchlevel", " %pitch+", " %pitch-");
}

std::string GetForwardSlopeGlyphForText(double x, const std::string& text) {
  return ThreeWayGlyph(x, IsLevelText(text), " %fwdslopelevel", " %fwdslope+", " %fwdslope-");
}

double GetDlgItemDouble(CWnd* dialog, int controlId, int decimals) {
  char text[64] = {};
  dialog->GetDlgItemText(controlId, text, sizeof text);
  return StringToDouble(text, decimals);
}

void SetDlgItemDouble(double x, CWnd* dialog, int controlId, int decimals) {
  const CQM_DoubleFormatter formatter(decimals, decimals, 1, false, true, false, 1);
  dialog->SetDlgItemText(controlId, formatter.Format(x).c_str());
}
