/*
 * Lays out and paints the items of a status bar with GDI, and turns them into dump lines and back
 * into objects. The icons come from one process-wide monochrome strip, which SetUpStrip must load
 * before DrawIcon can show more than a filled cell. Elements copy the icon size when they are
 * built or given their text, so SetIconSize has to come first. A container owns its elements, and
 * the icon box is both an element and a container, so it passes drawing, text and dumping on to
 * its children. AddFromDump parses strictly and sets the dumped sizes directly instead of
 * measuring again.
 */
#include "SharedLib/ui/runscreen/StatusBarElement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/units/Utilities.h"
#include "host/gdi/Gdi.h"
#include "host/text/Utf.h"

namespace {

constexpr int kStatusBarFontSlot = 9;
// A dump line longer than this is not one Dump wrote (a text of the bar is a few words).
constexpr size_t kMaxDumpLine = 4096;

// SetText measures with this font and Draw paints with it; the two must agree, or the stored text
// width no longer fits the painted text.
HFONT StatusBarFont() { return GetFontSlot(kStatusBarFontSlot); }

}  // namespace

namespace statusbar {

namespace {

struct CSharedStrip {
  HBITMAP m_hStrip = nullptr;  // monochrome: 0 bits are the icons' ink
  int m_nWidth = 16;
  int m_nHeight = 16;
  COLORREF m_crBackground = RGB(0, 0, 0);
  bool m_bSetUp = false;
};

// Built on first use, and shared by every icon and text element.
CSharedStrip& Strip() {
  static CSharedStrip strip;
  return strip;
}

// The strip as a monochrome bitmap: white stays background, every other colour becomes ink.
HBITMAP ToMonochrome(HBITMAP colour) {
  BITMAP info{};
  // A null bitmap, as after a failed load, gives a null strip, which DrawIcon and HasStrip both
  // allow for.
  if (!colour || !::GetObject(colour, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
  // One plane and one bit per pixel. In a blit from colour to monochrome, GDI sets a bit to 1
  // where the source pixel equals the source DC's background colour and to 0 elsewhere, which is
  // why white is set as that colour before the blit.
  HBITMAP mono = ::CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
  HDC source = ::CreateCompatibleDC(nullptr);
  HDC target = ::CreateCompatibleDC(nullptr);
  HGDIOBJ oldSource = ::SelectObject(source, colour);
  HGDIOBJ oldTarget = ::SelectObject(target, mono);
  ::SetBkColor(source, RGB(255, 255, 255));
  ::BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  ::SelectObject(source, oldSource);
  ::SelectObject(target, oldTarget);
  ::DeleteDC(source);
  ::DeleteDC(target);
  // The caller owns the result; the colour bitmap still belongs to whoever passed it in.
  return mono;
}

}  // namespace

int GetIconWidth() { return Strip().m_nWidth; }
int GetIconHeight() { return Strip().m_nHeight; }
// Changes where DrawIcon cuts the cells from now on, but elements that already exist keep the
// width and height they copied earlier.
void SetIconSize(int width, int height) {
  Strip().m_nWidth = width;
  Strip().m_nHeight = height;
}
COLORREF GetBackgroundColour() { return Strip().m_crBackground; }
// Also false after a SetUpStrip whose bitmap could not be loaded.
bool HasStrip() { return Strip().m_hStrip != nullptr; }

void SetUpStrip(UINT bitmapId, COLORREF background) {
  CSharedStrip& strip = Strip();
  if (strip.m_bSetUp) return;
  // Set before the load, so a failed load is not tried again until ResetStrip clears the flag.
  strip.m_bSetUp = true;
  strip.m_crBackground = background;
  HBITMAP colour = LoadBitmapResource(MapDisplayResourceId(bitmapId));
  strip.m_hStrip = ToMonochrome(colour);
  if (colour) ::DeleteObject(colour);
}

void ResetStrip() {
  CSharedStrip& strip = Strip();
  if (strip.m_hStrip) ::DeleteObject(strip.m_hStrip);
  // Puts the icon size back to 16 by 16 as well, and lets SetUpStrip run again.
  strip = CSharedStrip();
}

COLORREF GetStyleColour(int style, COLORREF current) {
  switch (style) {
    case 256: return RGB(255, 255, 255);
    case 512: return RGB(0, 255, 0);
    case 768:
    case 1024: return RGB(255, 0, 0);
    case 1280: return RGB(255, 255, 0);
    default: return current;
  }
}

// Paints the cell background over the full bar height, then the icon centred in it. The text and
// background colours it sets stay on the DC, so callers set their own afterwards.
void DrawIcon(CDC* dc, int index, int style, int x, int y) {
  if (index == kNoIcon || !dc) return;
  const CSharedStrip& strip = Strip();
  const int rowHeight = GetStatusBarHeight();
  dc->FillSolidRect(x, y, strip.m_nWidth, rowHeight, strip.m_crBackground);
  // A blank cell, or any icon while there is no strip, ends here with just the background filled.
  if (index < 0 || !strip.m_hStrip) return;
  ::SetTextColor(*dc, GetStyleColour(style, ::GetTextColor(*dc)));
  ::SetBkColor(*dc, strip.m_crBackground);
  // A 16 pixel icon on a 24 pixel row moves down by 4; an icon as tall as the row or taller starts
  // at the top.
  const int down = strip.m_nHeight < rowHeight ? (rowHeight - strip.m_nHeight) / 2 : 0;
  // The blit below goes from monochrome to colour, so 0 bits take the DC's text colour and 1 bits
  // its background colour. That is how one strip serves every style. With 16 pixel cells, icon 3
  // is read from x = 48.
  HDC source = ::CreateCompatibleDC(*dc);
  HGDIOBJ old = ::SelectObject(source, strip.m_hStrip);
  ::BitBlt(*dc, x, y + down, strip.m_nWidth, strip.m_nHeight, source, index * strip.m_nWidth, 0, SRCCOPY);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

std::string IconLetter(int index) {
  if (index < 0 || index == kTextNoIcon) return std::string();
  return std::string("<") + static_cast<char>('a' + index) + ">";
}

}  // namespace statusbar

namespace {

std::string Printf(const char* format, auto... values) {
  char buffer[256];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  // snprintf returns the length the whole output would have had, so a result of 300 is cut to the
  // 255 characters that fit; an error gives an empty string.
  return std::string(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// Reads the comma-separated fields exactly as Dump writes them: `hexCount` colours of six hex
// digits first, then decimal integers, `count` fields in all and nothing after them.
bool ReadNumbers(std::string_view text, int count, int hexCount, int* values) {
  for (int i = 0; i < count; ++i) {
    const size_t comma = text.find(',');
    const bool last = i == count - 1;
    // Each field but the last needs a comma after it and the last must have none. With count 3,
    // "1,2" fails at the second field and "1,2,3,4" at the third.
    if (last != (comma == std::string_view::npos)) return false;
    const std::string_view field = text.substr(0, comma);
    const bool hex = i < hexCount;
    // The digit check matters because from_chars would take a minus sign in a hex field too. Six
    // digits also keep a colour within the range of an int.
    if (field.empty() || (hex && (field.size() != 6 || !std::all_of(field.begin(), field.end(), [](char c) {
                                    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                                  }))))
      return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), values[i], hex ? 16 : 10);
    // Rejects a number that overflows an int, and one with characters left over, such as "12x".
    if (result.ec != std::errc() || result.ptr != field.data() + field.size()) return false;
    if (!last) text.remove_prefix(comma + 1);
  }
  return true;
}

}  // namespace

// --- the container -------------------------------------------------------------------------------

CStatusBarElement* CStatusBarElementContainer::Find(int id) const {
  // Ids are not kept unique, so the first match in insertion order wins. The container still owns
  // the element, and the pointer is dead once that element is removed.
  for (const auto& element : m_vecElements)
    if (element->m_nId == id) return element.get();
  return nullptr;
}

void CStatusBarElementContainer::Remove(int id) {
  for (auto it = m_vecElements.begin(); it != m_vecElements.end(); ++it)
    if ((*it)->m_nId == id) {
      m_vecElements.erase(it);
      // The erase invalidates the iterator, so the loop must stop here; a later element with the
      // same id stays.
      return;
    }
}

void CStatusBarElementContainer::Add(std::unique_ptr<CStatusBarElement> element) {
  if (element) m_vecElements.push_back(std::move(element));
}

bool CStatusBarElementContainer::AddFromDump(const std::string& rawLine) {
  std::string line = rawLine;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (line.size() > kMaxDumpLine) return false;
  // Splits at the first equals sign, so a text may itself contain more of them.
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  const std::string key = line.substr(0, equals);
  const std::string rest = line.substr(equals + 1);
  if (key == "SB_DIR") {
    int v[3];
    if (!ReadNumbers(rest, 3, 0, v)) return false;
    auto icon = std::make_unique<CSBE_DirectionIcon>();
    icon->m_nDirection = v[0];
    icon->m_nWidth = v[1];
    icon->m_nHeight = v[2];
    Add(std::move(icon));
    return true;
  }
  if (key == "SB_ICON") {
    int v[4];
    if (!ReadNumbers(rest, 4, 0, v)) return false;
    // The dump holds just the look that was showing. It becomes the on look, and m_bOn is set
    // below so that CurrentIcon returns it and a new dump gives the same line.
    auto icon = std::make_unique<CSBE_Icon>(-1, -1, -1, v[2], v[3]);
    icon->m_nWidth = v[0];
    icon->m_nHeight = v[1];
    icon->m_bOn = true;
    Add(std::move(icon));
    return true;
  }
  if (key == "SB_TEXT") {
    // The quoted text comes first; the numbers after it hold no quote, so the last quote closes it.
    const size_t close = rest.rfind('"');
    // Needs an opening quote, a different closing one and a comma right after it. For
    // "Hi",000000,... the closing quote is at 3, the comma at 4, and the numbers start at close +
    // 2 = 5.
    if (rest.size() < 2 || rest[0] != '"' || close == 0 || close == std::string::npos || close + 1 >= rest.size() ||
        rest[close + 1] != ',')
      return false;
    int v[12];
    if (!ReadNumbers(std::string_view(rest).substr(close + 2), 12, 2, v)) return false;
    auto text = std::make_unique<CSBE_Text>(0, static_cast<COLORREF>(v[0]));
    // The quotes are passed along with the text, matching the quoted form that Dump gets from
    // EscapeForDescription.
    text->m_strText = host::Utf16ToUtf8(UnescapeDescription(host::Utf8ToUtf16(rest.substr(0, close + 1))));
    text->m_crText = static_cast<COLORREF>(v[1]);
    text->m_nWidth = v[2];
    text->m_nHeight = v[3];
    text->m_nTextWidth = v[4];
    text->m_nTextHeight = v[5];
    text->m_nIconWidth = v[6];
    text->m_nIconHeight = v[7];
    text->m_nLeftStyle = v[8];
    text->m_nLeftIcon = v[9];
    text->m_nRightStyle = v[10];
    text->m_nRightIcon = v[11];
    // Escaping can make a text several times longer (a character outside ASCII is written as its
    // code): one whose line would pass the limit could not be read back, so it is refused here.
    std::string written;
    text->Dump(&written);
    // The extra 1 is the newline that Dump appends and AddFromDump strips before it checks the
    // length.
    if (written.size() > kMaxDumpLine + 1) return false;
    Add(std::move(text));
    return true;
  }
  return false;
}

void CStatusBarElementContainer::DumpAll(std::string* out) const {
  for (const auto& element : m_vecElements) element->Dump(out);
}

// --- on/off icon ---------------------------------------------------------------------------------

CSBE_Icon::CSBE_Icon(int id, int offIcon, int offStyle, int onIcon, int onStyle)
    : CStatusBarElement(id, statusbar::GetIconWidth(), statusbar::GetIconHeight()),
      m_nIconId(id),
      m_nOnIcon(onIcon),
      m_nOffIcon(offIcon),
      m_nOnStyle(onStyle),
      m_nOffStyle(offStyle) {}

// The right and bottom edges and the bar's background are ignored: DrawIcon uses the strip's own
// cell size and background colour.
void CSBE_Icon::Draw(CDC* dc, int left, int top, int, int, COLORREF) {
  statusbar::DrawIcon(dc, CurrentIcon(), CurrentStyle(), left, top);
}

std::string CSBE_Icon::GetText() const { return statusbar::IconLetter(CurrentIcon()); }

void CSBE_Icon::Dump(std::string* out) const {
  if (!m_bVisible) return;
  *out += Printf("SB_ICON=%d,%d,%d,%d\n", m_nWidth, m_nHeight, CurrentIcon(), CurrentStyle());
}

// SetOff and SetOn return the new state. Visibility changes only when the off icon is kNoIcon;
// otherwise an element hidden by other means stays hidden.
bool CSBE_Icon::SetOff() {
  m_bOn = false;
  if (m_nOffIcon == statusbar::kNoIcon) m_bVisible = false;
  return false;
}

bool CSBE_Icon::SetOn() {
  m_bOn = true;
  if (m_nOffIcon == statusbar::kNoIcon) m_bVisible = true;
  return true;
}

// --- direction icon ------------------------------------------------------------------------------

CSBE_DirectionIcon::CSBE_DirectionIcon()
    : CStatusBarElement(kId, statusbar::GetIconWidth(), statusbar::GetIconHeight()) {}

void CSBE_DirectionIcon::Draw(CDC* dc, int left, int top, int, int, COLORREF) {
  statusbar::DrawIcon(dc, Icon(), m_nStyle, left, top);
}

std::string CSBE_DirectionIcon::GetText() const { return statusbar::IconLetter(Icon()); }

// The style is not written, so an element read back has the default one.
void CSBE_DirectionIcon::Dump(std::string* out) const {
  if (!m_bVisible) return;
  *out += Printf("SB_DIR=%d,%d,%d\n", m_nDirection, m_nWidth, m_nHeight);
}

// --- text ----------------------------------------------------------------------------------------

CSBE_Text::CSBE_Text(int id, COLORREF background) : CStatusBarElement(id, 0, 0), m_crBackground(background) {}

void CSBE_Text::SetText(const std::string& text, int leftIconCode, int rightIconCode) {
  m_strText = text;
  // Code 0x503 gives icon 3 with style 0x500 = 1280, yellow. The default code 255 gives no icon
  // and style 0.
  m_nLeftIcon = leftIconCode & 0xFF;
  m_nLeftStyle = leftIconCode & 0xF00;
  m_nRightIcon = rightIconCode & 0xFF;
  m_nRightStyle = rightIconCode & 0xF00;
  // The screen DC is enough for measuring, so a text can be set before there is a window to draw
  // in.
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, StatusBarFont());
  SIZE size{};
  ::GetTextExtentPoint32(screen, m_strText.c_str(), static_cast<int>(m_strText.size()), &size);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  m_nTextWidth = size.cx;
  m_nTextHeight = GetStatusBarHeight();
  if (HasLeftIcon() || HasRightIcon()) {
    m_nIconWidth = statusbar::GetIconWidth();
    m_nIconHeight = statusbar::GetIconHeight();
  }
  // Each icon adds its width and a 2 pixel gap: a 40 pixel text with two 16 pixel icons is 76
  // wide.
  m_nWidth = m_nTextWidth + (HasLeftIcon() ? m_nIconWidth + 2 : 0) + (HasRightIcon() ? m_nIconWidth + 2 : 0);
  m_nHeight = m_nTextHeight;
  if ((HasLeftIcon() || HasRightIcon()) && m_nIconHeight > m_nHeight) m_nHeight = m_nIconHeight;
}

void CSBE_Text::Draw(CDC* dc, int left, int top, int right, int bottom, COLORREF background) {
  const CRect area(left, top, right, bottom);
  dc->FillSolidRect(&area, background);
  int free = right - m_nWidth - left;
  // With one icon only the text alone is centred and the icon hangs beside it, once the element
  // has more than 50 pixels to spare.
  if (HasLeftIcon() != HasRightIcon() && free > 50) {
    if (HasRightIcon())
      free = right - m_nTextWidth - left;
    else
      free = right - 2 * m_nIconWidth - 4 - m_nTextWidth - left;
  }
  int x = left + free / 2;
  const int y = top + (bottom - top - m_nHeight) / 2;
  if (HasLeftIcon()) {
    statusbar::DrawIcon(dc, m_nLeftIcon, m_nLeftStyle, x, y);
    x += m_nIconWidth + 2;
  }
  // The caller's font is put back after the text; the text colour and transparent mode stay set.
  HGDIOBJ oldFont = ::SelectObject(*dc, StatusBarFont());
  ::SetTextColor(*dc, m_crText);
  ::SetBkMode(*dc, TRANSPARENT);
  RECT textRect{x, y, x + m_nTextWidth, y + m_nTextHeight};
  ::DrawText(*dc, m_strText.c_str(), static_cast<int>(m_strText.size()), &textRect,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  ::SelectObject(*dc, oldFont);
  if (HasRightIcon()) {
    x += m_nTextWidth + 2;
    // Drawn after the text colour is set, so a right icon whose style names no colour takes the
    // colour of the text.
    statusbar::DrawIcon(dc, m_nRightIcon, m_nRightStyle, x, y);
  }
}

std::string CSBE_Text::GetText() const {
  return statusbar::IconLetter(m_nLeftIcon) + m_strText + statusbar::IconLetter(m_nRightIcon);
}

void CSBE_Text::Dump(std::string* out) const {
  if (!m_bVisible) return;
  // The text is appended directly and only the numbers go through Printf, whose buffer would cut a
  // long text.
  const std::string quoted = host::Utf16ToUtf8(EscapeForDescription(host::Utf8ToUtf16(m_strText)));
  *out += "SB_TEXT=" + quoted +
          Printf(",%06X,%06X,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", static_cast<unsigned>(m_crBackground),
                 static_cast<unsigned>(m_crText), m_nWidth, m_nHeight, m_nTextWidth, m_nTextHeight, m_nIconWidth,
                 m_nIconHeight, m_nLeftStyle, m_nLeftIcon, m_nRightStyle, m_nRightIcon);
}

// --- icon box ------------------------------------------------------------------------------------

CSBE_IconBox::CSBE_IconBox(int width) : CStatusBarElement(kId, width, GetStatusBarHeight()) {}

int CSBE_IconBox::GetVisibleWidth() const {
  int width = 0;
  for (const auto& element : m_vecElements)
    if (element->m_bVisible) width += element->m_nWidth;
  return width;
}

// The first element added ends up rightmost. With right at 200 and two 16 pixel elements, they
// take 184 to 200 and 168 to 184, and the background fills what is left up to 168.
void CSBE_IconBox::Draw(CDC* dc, int left, int top, int right, int bottom, COLORREF background) {
  for (const auto& element : m_vecElements) {
    if (!element->m_bVisible) continue;
    element->Draw(dc, right - element->m_nWidth, top, right, bottom, background);
    right -= element->m_nWidth;
  }
  if (right > left) dc->FillSolidRect(left, top, right - left, bottom - top, background);
}

// Joins the texts in insertion order, which on screen runs from right to left.
std::string CSBE_IconBox::GetText() const {
  std::string text;
  for (const auto& element : m_vecElements)
    if (element->m_bVisible) text += element->GetText();
  return text;
}

// The marker lines hold no equals sign, so AddFromDump refuses them and accepts just the element
// lines between them. A hidden box writes nothing, not even its visible elements.
void CSBE_IconBox::Dump(std::string* out) const {
  if (!m_bVisible) return;
  *out += "ICONBOX_BEGIN\n";
  for (const auto& element : m_vecElements)
    if (element->m_bVisible) element->Dump(out);
  *out += "ICONBOX_END\n";
}
