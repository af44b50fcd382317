/*
 * Lays out, draws and serialises the lines of an information window. SetArea comes first: it
 * splits a layout cell into label, value and indicator rectangles and hands over the font manager,
 * without which the text drawing does nothing. Update or SetValue then turns a number into the
 * value text, and Draw paints label, indicator and value through virtual hooks. An empty value
 * text stands for "no value" and is drawn as "N/A". Describe and Parse run from the base class
 * outwards, each derived class handling its extra fields after the base ones, so the order of
 * fields must stay the same.
 */
#include "ShellLib/runscreen/InfoScreenDisplayLine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "SharedLib/bitmap/Fonts.h"
#include "ShellLib/runscreen/InfoScreenLayout.h"
#include "host/gdi/DeviceContext.h"
#include "host/text/Utf.h"

const char* const kIndicatorUp = "\xE2\x96\xB2";
const char* const kIndicatorDown = "\xE2\x96\xBC";
const char* const kIndicatorLeft = "\xE2\x97\x84";
const char* const kIndicatorRight = "\xE2\x96\xBA";

namespace {

// Indexed by CLineWithIndicator::EColour, so the order must follow that enumeration.
const char* const kColourNames[4] = {"eBlack", "eRed", "eBlue", "eGreen"};

// Removes the name (up to the first comma or newline) from the front.
void SkipName(std::string* text) {
  // The comma or newline itself stays in the text, because the field readers that follow look for
  // it.
  const size_t end = text->find_first_of(",\n");
  text->erase(0, end == std::string::npos ? text->size() : end);
}

// A "|||"-delimited field after an optional leading comma; empty when it is not there.
std::string TakeDelimited(std::string* text) {
  // The comma goes even when no field follows. From ",|||km|||,|||Speed|||" the first call answers
  // "km" and leaves ",|||Speed|||" for the next.
  if (!text->empty() && (*text)[0] == ',') text->erase(0, 1);
  if (text->compare(0, 3, "|||") != 0) return std::string();
  const size_t close = text->find("|||", 3);
  if (close == std::string::npos) return std::string();
  std::string field = text->substr(3, close - 3);
  text->erase(0, close + 3);
  return field;
}

// A comma followed by the text up to the next comma or newline.
std::string TakePlain(std::string* text) {
  if (text->empty() || (*text)[0] != ',') return std::string();
  text->erase(0, 1);
  // The newline stays in the text, so a reader cannot run on into the next record. Without either
  // separator the rest of the text is the field.
  const size_t end = text->find_first_of(",\n");
  std::string field = text->substr(0, end);
  text->erase(0, end == std::string::npos ? text->size() : end);
  return field;
}

// Selects a font of the font table for the length of a scope and puts the old one back at its end.
// When the slot is empty nothing is selected, and the text is drawn with the font the context
// already has.
class CSelectFont {
 public:
  CSelectFont(CDC* dc, int index) : m_hDC(dc->GetSafeHdc()) {
    if (HFONT font = GetFontSlot(index)) m_hOld = SelectObject(m_hDC, font);
  }
  ~CSelectFont() {
    if (m_hOld) SelectObject(m_hDC, m_hOld);
  }
  CSelectFont(const CSelectFont&) = delete;
  CSelectFont& operator=(const CSelectFont&) = delete;

 private:
  HDC m_hDC;
  HGDIOBJ m_hOld = nullptr;
};

}  // namespace

std::string QuoteLayoutText(const std::string& utf8) {
  std::string out = "\"";
  // The text is walked in UTF-16 units, so a character above U+FFFF gives two escapes, one for
  // each surrogate. The up arrow U+25B2 becomes "\x9650#".
  for (char16_t c : host::Utf8ToUtf16(utf8)) {
    if (c >= 256) {
      out += "\\x" + std::to_string(static_cast<unsigned>(c)) + "#";
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\t') {
      out += "\\t";
    } else if (c == u'"') {
      out += "\\\"";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {  // U+0080 to U+00FF stay as they are, in UTF-8
      // Rebuilds the two UTF-8 bytes: the degree sign U+00B0 gives 0xC2 and 0xB0.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out + "\"";
}

// --- the formatter ---------------------------------------------------------------------------------

void CInfoScreenDoubleFormatter::SetDecimals(int decimals) {
  m_nMaxDecimals = decimals < -1 ? -1 : decimals;
  m_nMinDecimals = decimals < -1 ? 0 : decimals;
  // Half of the last decimal shown: 2 decimals give 0.005.
  m_dZeroThreshold = 0.5 / std::pow(10.0, decimals);
  UpdateRoundingOffset();
}

// Derives decimals and rounding step from the display step, which must be positive because its
// logarithm is taken. For 0.05, the logarithm gives 1.3, rounded up to 2 decimals, and 0.05 x 100
// gives a rounding step of 5; the zero threshold is 0.025. A step of 1 or more gives no decimals
// and a rounding step of 1, but its threshold is still half the step.
void CInfoScreenDoubleFormatter::SetResolution(double step) {
  int decimals = 0;
  int digit = 1;
  if (step < 1) {
    decimals = static_cast<int>(std::ceil(-std::log10(step)));
    digit = static_cast<int>(std::floor(step * std::pow(10.0, decimals) + 0.5));
  }
  m_nMaxDecimals = decimals < -1 ? -1 : decimals;
  m_nMinDecimals = decimals < -1 ? 0 : decimals;
  // Ten is a valid result: 0.096 gives 2 decimals and 9.6, which rounds to 10.
  m_nRoundingStep = digit >= 1 && digit <= 10 ? digit : 1;
  m_dZeroThreshold = step / 2;
  UpdateRoundingOffset();
}

// --- the base line -----------------------------------------------------------------------------------

void CInfoScreenDisplayLine::Describe(std::string* text) const {
  *text += "TEXTLINE=" + m_strName + "," + QuoteLayoutText(m_strUnits) + "," + QuoteLayoutText(m_strLabel) + "," +
           QuoteLayoutText(m_strValue);
}

void CInfoScreenDisplayLine::Parse(std::string* text) {
  // The name in the record is dropped, not stored; the line keeps the one it was constructed with.
  SkipName(text);
  m_strUnits = TakeDelimited(text);
  m_strLabel = TakeDelimited(text);
  m_strValue = TakeDelimited(text);
}

void CInfoScreenDisplayLine::SetArea(const CInfoScreenLayout& layout, int index) {
  m_pFontManager = layout.GetFontManager();
  m_crBackground = layout.GetBackground();
  const RECT cell = layout.GetCellRect(index);
  m_rcLabel.left = cell.left + layout.GetHorizontalMargin();
  m_rcLabel.right = cell.right - layout.GetHorizontalMargin();
  m_rcLabel.top = cell.top + layout.GetVerticalMargin();
  m_rcLabel.bottom = m_rcLabel.top + layout.GetLabelHeight();
  m_rcValue = RECT{m_rcLabel.left, m_rcLabel.bottom, m_rcLabel.right, cell.bottom - layout.GetVerticalMargin()};
  // The indicator's width is cut from the left of the value area. With a value area from 5 to 295
  // in a cell 300 wide, CLineWithIndicator asks for 300 / 3 + 1 = 101, so the indicator takes 5 to
  // 106 and the value 106 to 295. The split is settled here, so a line whose HasIndicator answer
  // changes needs SetArea again.
  if (HasIndicator()) {
    m_rcIndicator = RECT{m_rcValue.left, m_rcValue.top, m_rcValue.left, m_rcValue.bottom};
    const int width = GetIndicatorWidth(static_cast<int>(m_rcValue.bottom - m_rcValue.top),
                                        static_cast<int>(cell.right - cell.left) / 3);
    m_rcIndicator.right = m_rcIndicator.left + width;
    m_rcValue.left += width;
  }
}

void CInfoScreenDisplayLine::Draw(CDC* dc) {
  DrawLabel(dc);
  if (HasIndicator()) DrawIndicator(dc);
  DrawValue(dc);
}

void CInfoScreenDisplayLine::DrawLabel(CDC* dc) {
  if (!m_pFontManager) return;
  std::string text = m_strLabel;
  if (!m_strUnits.empty()) text += " (" + m_strUnits + ")";
  const int font = m_pFontManager->LabelFont(text, m_rcLabel);
  CSelectFont select(dc, font);
  RECT rect = m_rcLabel;
  // DT_NOPREFIX keeps an ampersand in the text from being taken as an underline mark.
  dc->DrawText(text.c_str(), static_cast<int>(text.size()), &rect, DT_LEFT | DT_TOP | DT_NOPREFIX);
}

void CInfoScreenDisplayLine::DrawCentred(CDC* dc, const std::string& text, const RECT& area, int fontIndex,
                                         UINT format) {
  CSelectFont select(dc, fontIndex);
  RECT rect = area;
  dc->DrawText(text.c_str(), static_cast<int>(text.size()), &rect, format);
}

void CInfoScreenDisplayLine::DrawValue(CDC* dc) {
  if (!m_pFontManager) return;
  constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  if (!m_strValue.empty()) {
    m_nValueFont = m_pFontManager->ValueFont(m_strValue, m_rcValue);
    DrawCentred(dc, m_strValue, m_rcValue, m_nValueFont, kFormat);
    return;
  }
  // "N/A" is black even on a coloured line. The colour stays set in the context afterwards;
  // CLineWithIndicator::DrawValue restores it when it draws coloured.
  dc->SetTextColor(RGB(0, 0, 0));
  m_nValueFont = m_pFontManager->ValueFont("N/A", m_rcValue);
  DrawCentred(dc, "N/A", m_rcValue, m_nValueFont, kFormat);
}

void CGenericStringLine::DrawValue(CDC* dc) {
  if (m_strValue.empty() || !m_pFontManager) {
    CInfoScreenDisplayLine::DrawValue(dc);
    return;
  }
  // ValueFont falls back to its smallest font when none fits, so the text may still be wider than
  // the area. It is measured with that font selected and then wrapped from the top left, since
  // vertical centring works only for a single line.
  m_nValueFont = m_pFontManager->ValueFont(m_strValue, m_rcValue);
  CSelectFont select(dc, m_nValueFont);
  const CSize size = dc->GetTextExtent(m_strValue.c_str(), static_cast<int>(m_strValue.size()));
  RECT rect = m_rcValue;
  const UINT format = size.cx > m_rcValue.right - m_rcValue.left ? DT_WORDBREAK | DT_NOPREFIX
                                                                 : DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  dc->DrawText(m_strValue.c_str(), static_cast<int>(m_strValue.size()), &rect, format);
}

// --- numeric lines ---------------------------------------------------------------------------------------

void CDoubleValueLine::SetValue(double value) {
  // Tested before the unit factor is applied, as the scaled marker would no longer compare equal.
  if (value == kInfoNoValue) {
    m_strValue.clear();
    m_nDecimalPoint = -1;
    return;
  }
  m_strValue = m_formatter.Format(value * m_dUnitFactor, &m_nDecimalPoint);
}

void CDoubleValueLine::Describe(std::string* text) const {
  CInfoScreenDisplayLine::Describe(text);
  *text += "," + std::to_string(m_nDecimalPoint);
}

void CDoubleValueLine::Parse(std::string* text) {
  CInfoScreenDisplayLine::Parse(text);
  // A missing field reads as 0, which is what atoi answers for an empty string.
  m_nDecimalPoint = std::atoi(TakePlain(text).c_str());
}

COLORREF CLineWithIndicator::GetColour(int colour) {
  switch (colour) {
    case eRed: return RGB(210, 0, 0);
    case eBlue: return RGB(0, 0, 255);
    case eGreen: return RGB(0, 128, 0);
    default: return RGB(0, 0, 0);
  }
}

void CLineWithIndicator::DrawValue(CDC* dc) {
  if (!m_bColoured) {
    CDoubleValueLine::DrawValue(dc);
    return;
  }
  const COLORREF old = dc->SetTextColor(GetColour(m_nIndicatorColour));
  CDoubleValueLine::DrawValue(dc);
  dc->SetTextColor(old);
}

void CLineWithIndicator::DrawIndicator(CDC* dc) {
  if (m_strIndicator.empty() || !m_pFontManager) return;
  const int font = m_pFontManager->IndicatorFont(m_strIndicator, m_rcIndicator);
  // Both branches yield the colour in force before, so the last line can restore it
  // unconditionally.
  const COLORREF old = m_bColoured ? dc->SetTextColor(GetColour(m_nIndicatorColour)) : dc->GetTextColor();
  DrawCentred(dc, m_strIndicator, m_rcIndicator, font, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(old);
}

void CLineWithIndicator::Describe(std::string* text) const {
  CDoubleValueLine::Describe(text);
  const bool named = m_nIndicatorColour >= 0 && m_nIndicatorColour < 4;
  *text += "," + QuoteLayoutText(m_strIndicator) + "," + (named ? kColourNames[m_nIndicatorColour] : "");
}

void CLineWithIndicator::Parse(std::string* text) {
  CDoubleValueLine::Parse(text);
  m_strIndicator = TakeDelimited(text);
  const std::string colour = TakePlain(text);
  // An unknown or empty name leaves the colour as it was.
  for (int i = 0; i < 4; ++i)
    if (colour == kColourNames[i]) m_nIndicatorColour = i;
}

// --- slope lines ---------------------------------------------------------------------------------------------

CGenericSlopeLine::CGenericSlopeLine(std::string name, UINT smallStrip, UINT largeStrip)
    : CInfoScreenDisplayLine(std::move(name)), m_nSmallStrip(smallStrip), m_nLargeStrip(largeStrip) {}

CGenericSlopeLine::~CGenericSlopeLine() {
  // A bitmap cannot be deleted while it is selected in a context, and m_iconBitmap is destroyed
  // before m_iconDC, so the original bitmap goes back first.
  if (m_hOldBitmap) ::SelectObject(m_iconDC.GetSafeHdc(), m_hOldBitmap);
}

void CGenericSlopeLine::Update() {
  const double slope = GetSlope();
  const bool direction = ShowsDirection();
  // With the icon telling the sense, the sign is dropped from the text only: -0.05 is formatted as
  // 0.05, while the icon is still chosen from the signed slope. The no-value marker is passed on
  // unchanged.
  m_strValue = m_slope.Format(slope != kInfoNoValue && direction ? std::fabs(slope) : slope);
  m_nIconIndex = m_slope.GetSlopeDirection(slope);
}

void CGenericSlopeLine::SetSlopeUnits(int kind) {
  // A kind outside 0 to 6 changes neither the formatter's units nor the unit text.
  if (kind >= 0 && kind <= 6) m_slope.SetSlopeUnits(static_cast<ESlopeUnits>(kind));
  if (kind == 0 || kind == 5)
    m_strUnits.clear();
  else if (kind == 3 || kind == 6)
    m_strUnits = "\xC2\xB0";
  else if (kind == 1 || kind == 2 || kind == 4)
    m_strUnits = "%";
}

void CGenericSlopeLine::SetArea(const CInfoScreenLayout& layout, int index) {
  // The base class must run first, as it sets the indicator rectangle and the background colour
  // used below.
  CInfoScreenDisplayLine::SetArea(layout, index);
  // The same limit of 24 as in GetIndicatorWidth, so the cell width matches the space reserved for
  // it.
  const bool small = m_rcIndicator.bottom - m_rcIndicator.top < 24;
  m_nCellWidth = small ? 16 : 32;
  m_nCellHeight = small ? 14 : 24;
  m_bIconLoaded = false;
  int width = 0, height = 0;
  HBITMAP strip = LoadBitmapWithSize(small ? m_nSmallStrip : m_nLargeStrip, &width, &height);
  if (!strip) return;  // the strip is not among the resources: the value alone shows
  // Context and bitmap are made once and repainted by later calls. 96 by 24 holds three large
  // cells of 32; three small ones take 48 by 14 of it.
  if (!m_iconDC.GetSafeHdc()) {
    m_iconDC.Attach(CreateCompatibleDC(nullptr));
    m_iconBitmap.Attach(CreateBitmap(96, 24, 1, 32, nullptr));
    m_hOldBitmap = ::SelectObject(m_iconDC.GetSafeHdc(), m_iconBitmap.GetSafeHandle());
  }
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, strip);
  // The strip's top-left pixel gives the transparent colour, which TransparentBlt leaves out, so
  // the line's background has to be there already.
  m_iconDC.FillSolidRect(0, 0, 96, 24, m_crBackground);
  TransparentBlt(m_iconDC.GetSafeHdc(), 0, 0, width, height, source, 0, 0, width, height, GetPixel(source, 0, 0));
  // The strip must be out of the context before it can be deleted.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(strip);
  m_bIconLoaded = true;
}

void CGenericSlopeLine::DrawIndicator(CDC* dc) {
  if (!ShowsDirection() || m_strValue == "N/A" || !m_bIconLoaded) return;
  // The icon is aligned to the right edge of its area, next to the value. Index 2 of the large
  // strip is copied from x = 64.
  dc->BitBlt(static_cast<int>(m_rcIndicator.right) - m_nCellWidth, static_cast<int>(m_rcIndicator.top), m_nCellWidth,
             m_nCellHeight, &m_iconDC, m_nCellWidth * m_nIconIndex, 0, SRCCOPY);
}

void CGenericSlopeLine::Describe(std::string* text) const {
  CInfoScreenDisplayLine::Describe(text);
  *text += "," + std::to_string(static_cast<int>(m_slope.m_eUnits)) + "," + std::to_string(m_nIconIndex);
}

void CGenericSlopeLine::Parse(std::string* text) {
  CInfoScreenDisplayLine::Parse(text);
  // Also sets the unit text from the kind, replacing the one the base class has just read when the
  // kind is 0 to 6.
  SetSlopeUnits(std::atoi(TakePlain(text).c_str()));
  m_nIconIndex = std::atoi(TakePlain(text).c_str());
}
