/*
 * Draws a soft key and turns touches on it into key messages for its parent window. The setters
 * change caption, picture and colours, and UpdateEnabled keeps the window enabled only while there
 * is content to show. Painting starts in DrawItem, which has FitCaption shrink, wrap or cut the
 * caption for the current size and font, and gets the picture from RecolouredPicture; both keep
 * their result until what they compare has changed. The mouse handlers work as a sequence: a touch
 * down takes the mouse capture, moves follow the finger, and the touch up posts the key if it ends
 * on the button.
 */
#include "SharedLib/ui/SoftkeyButton.h"

#include <string>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/ShortenedText.h"
#include "host/resources/ResourceModule.h"

namespace {

constexpr int kPictureCaptionFontSlot = 1;
constexpr int kLayoutGap = 4;
// Pixels of exactly these two colours are placeholders in a picture: grey stands for the key's
// background and black for its text colour.
constexpr COLORREF kPictureGrey = RGB(192, 192, 192);
constexpr COLORREF kPictureBlack = RGB(0, 0, 0);
// Key data of the key messages a touch produces: repeat count 1, scan code 0x3B; a key-up also
// has the previous-state and transition bits.
constexpr LPARAM kTouchKeyDown = 0x003B0001;
constexpr LPARAM kTouchKeyUp = static_cast<LPARAM>(0xC03B0001u);

// Measures in the font selected in the DC and does not break at line feeds, so callers split a
// caption into lines first. The size stays 0 by 0 if the call fails.
SIZE TextSize(HDC hdc, const std::string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

// The start of the last UTF-8 character of text (continuation bytes are 10xxxxxx).
size_t LastCharacterStart(const std::string& text) {
  // Steps back over continuation bytes to a lead byte. For "aé", the bytes 61 C3 A9, it passes A9,
  // stops at C3 and returns 1, so erasing from there removes the whole é.
  size_t i = text.size();
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) break;
  }
  return i;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

// Removes one character at a time from the end and measures again. The result is empty when not
// even the first character fits.
std::string CutToWidth(HDC hdc, const std::string& text, int width) {
  std::string fitted = text;
  while (!fitted.empty() && TextSize(hdc, fitted).cx > width) fitted.erase(LastCharacterStart(fitted));
  return fitted;
}

std::string CutKeepingNumbers(HDC hdc, const std::string& text, int width) {
  std::string fitted = CutToWidth(hdc, text, width);
  if (fitted.size() == text.size() || fitted.empty()) return fitted;
  // A number that lost its last digits would read as another number: it goes whole.
  const auto inNumber = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; };
  // The first lost character decides. "12 bar" cut to "12" lost a space, so the number is complete
  // and stays.
  if (!inNumber(text[fitted.size()])) return fitted;
  // "Temp -12.5" cut to "Temp -12" lost the point, so the cut is inside a number. keep goes back
  // from 8 to 6 over the digits, to 5 over the sign and to 4 over the space, which leaves "Temp".
  size_t keep = fitted.size();
  while (keep > 0 && inNumber(fitted[keep - 1])) --keep;
  if (keep > 0 && (fitted[keep - 1] == '-' || fitted[keep - 1] == '+')) --keep;
  while (keep > 0 && fitted[keep - 1] == ' ') --keep;
  return fitted.substr(0, keep);
}

CQM_SoftkeyButton::CQM_SoftkeyButton(const std::string& caption, UINT virtualKey)
    : m_crBackground(GetDialogBackColour()), m_nVirtualKey(virtualKey), m_strCaption(caption) {}

// The recoloured copy is held as a plain handle, so it has to be deleted by hand.
CQM_SoftkeyButton::~CQM_SoftkeyButton() { DeleteRecolouredPicture(); }

BOOL CQM_SoftkeyButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_bPressed = false;
  // A null caption keeps the one given to the constructor or set before the window existed.
  if (caption) m_strCaption = caption;
  if (!CButton::Create(m_strCaption.c_str(), style | BS_OWNERDRAW, rect, parent, id)) return FALSE;
  // Content set earlier could not reach a window; now its enabled state is brought in line.
  UpdateEnabled();
  return TRUE;
}

void CQM_SoftkeyButton::UpdateEnabled() {
  const bool enabled = IsEnabledByContent();
  if (!enabled) m_bPressed = false;
  // The window is touched only on a real change, which spares it needless enable messages.
  if (m_hWnd && static_cast<bool>(IsWindowEnabled()) != enabled) EnableWindow(enabled);
}

void CQM_SoftkeyButton::Press() {
  // Asks the content and not the window, so the rule also holds before the window is created.
  if (!IsEnabledByContent()) {
    m_bPressed = false;
    if (m_hWnd) EnableWindow(FALSE);
  } else if (m_bShowsPressed) {
    m_bPressed = true;
    if (m_hWnd) SetState(TRUE);
  }
  // Also reached when the key does not show pressing, where the state stays as it was. FALSE
  // leaves out the background erase.
  if (m_hWnd) Invalidate(FALSE);
}

void CQM_SoftkeyButton::Release() {
  m_bPressed = false;
  if (m_hWnd) {
    SetState(FALSE);
    Invalidate(FALSE);
  }
}

void CQM_SoftkeyButton::SetPressed(bool pressed) {
  if (pressed)
    Press();
  else
    Release();
}

void CQM_SoftkeyButton::SetCaption(UINT stringId, COLORREF textColour) {
  const auto module = host::GetCurrentResourceModule();
  const std::string* text = module ? module->FindString(stringId) : nullptr;
  // A missing module or string gives an empty caption, which disables the key unless it has a
  // picture.
  SetCaption(text ? *text : std::string(), textColour);
}

void CQM_SoftkeyButton::SetCaption(const std::string& caption, COLORREF textColour) {
  // An empty caption never takes this way out, so clearing a caption again still runs
  // UpdateEnabled.
  if (textColour == m_crText && !m_strCaption.empty() && caption == m_strCaption) return;
  m_crText = textColour;
  m_strCaption = caption;
  // FitCaption compares only size and font, so it would keep the old text without this.
  m_bFitted = false;
  UpdateEnabled();
  if (m_hWnd) SetWindowText(m_strCaption.c_str());
}

BOOL CQM_SoftkeyButton::SetBitmapId(UINT id) {
  if (id == m_nBitmapId) return TRUE;
  m_nBitmapId = id;
  // The old bitmap has to go before Attach takes a new one, and the recoloured copy was made from
  // the old one.
  m_bitmap.DeleteObject();
  DeleteRecolouredPicture();
  if (id) m_bitmap.Attach(LoadBitmapResource(id));
  UpdateEnabled();
  if (m_hWnd) Invalidate(FALSE);
  return TRUE;
}

void CQM_SoftkeyButton::DeleteBitmaps() {
  m_bitmap.DeleteObject();
  m_bitmapSel.DeleteObject();
  m_bitmapFocus.DeleteObject();
  m_bitmapDisabled.DeleteObject();
  DeleteRecolouredPicture();
  // With the id cleared, SetBitmapId loads the same resource again instead of returning early.
  m_nBitmapId = 0;
}

// The caller becomes the owner of the bitmap. The recoloured copy belongs to the button and is
// deleted here.
HBITMAP CQM_SoftkeyButton::DetachBitmap() {
  DeleteRecolouredPicture();
  m_nBitmapId = 0;
  return static_cast<HBITMAP>(m_bitmap.Detach());
}

void CQM_SoftkeyButton::DeleteRecolouredPicture() {
  if (m_hRecoloured) DeleteObject(m_hRecoloured);
  // Cleared so that a second call does nothing and RecolouredPicture builds a new copy.
  m_hRecoloured = nullptr;
}

// Returns a copy that the button owns and that is valid until the next recolouring or picture
// change. The source is never altered, because its grey and black are needed again when the
// colours change.
HBITMAP CQM_SoftkeyButton::RecolouredPicture() {
  HBITMAP source = static_cast<HBITMAP>(m_bitmap.m_hObject);
  if (!source) return nullptr;
  if (m_hRecoloured && m_crRecolouredText == m_crText && m_crRecolouredBackground == m_crBackground)
    return m_hRecoloured;
  DeleteRecolouredPicture();
  const SIZE size = BitmapSize(source);
  HDC screen = ::GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  HBITMAP copy = CreateCompatibleBitmap(screen, size.cx, size.cy);
  HGDIOBJ oldFrom = SelectObject(from, source);
  HGDIOBJ oldTo = SelectObject(to, copy);
  BitBlt(to, 0, 0, size.cx, size.cy, from, 0, 0, SRCCOPY);
  const bool greyToBackground = m_crBackground != kPictureGrey;
  // Text colour 0 is black already, so black pixels need no change.
  const bool blackToText = m_crText != 0;
  if (greyToBackground || blackToText) {
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) {
        const COLORREF pixel = GetPixel(to, x, y);
        // Each pixel is replaced at most once. With a black background and red text, grey turns
        // black and stays so, while only pixels that were black in the source turn red.
        if (greyToBackground && pixel == kPictureGrey)
          SetPixelV(to, x, y, m_crBackground);
        else if (blackToText && pixel == kPictureBlack)
          SetPixelV(to, x, y, m_crText);
      }
  }
  // Both bitmaps must leave their DCs before these are deleted; a bitmap can be in only one DC at
  // a time, and DrawItem selects the copy into its own.
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  ::ReleaseDC(nullptr, screen);
  m_hRecoloured = copy;
  m_crRecolouredText = m_crText;
  m_crRecolouredBackground = m_crBackground;
  return m_hRecoloured;
}

void CQM_SoftkeyButton::FitCaption(HDC hdc, int width, int height) {
  // A caption fitted while the key was laid out at another size (a key is made before the panel
  // places it) would stay cut to that size until the caption changed.
  const HGDIOBJ font = GetCurrentObject(hdc, OBJ_FONT);
  // The height counts too, because it limits the number of wrapped lines.
  if (m_bFitted && width == m_nFittedWidth && height == m_nFittedHeight && font == m_hFittedFont) return;
  m_nFittedWidth = width;
  m_nFittedHeight = height;
  m_hFittedFont = font;
  ++m_nFitCount;
  m_nFittedPercent = 100;
  m_smallerFont.DeleteObject();
  m_bCut = false;
  // The caption as it stands, in the key's font and then in smaller sizes of it; then wrapped
  // at its spaces onto as many lines as the key holds, in the same sizes; only then cut.
  LOGFONT shape{};
  const bool canShrink = m_bShrinksToFit && font && ::GetObject(static_cast<HFONT>(font), sizeof(shape), &shape);
  const LONG full = shape.lfHeight;
  const bool canWrap = !m_bitmap.m_hObject;  // a picture's layout holds one line beside it
  int heldPercent = 100;                     // the size m_smallerFont has
  // The first pass tries the caption's own lines from 100 down to 70 percent in steps of 5, the
  // second tries the same sizes with wrapping. A caption that fits at 70 percent unwrapped is
  // therefore not wrapped at full size.
  for (const bool wrap : {false, true}) {
    if (wrap && !canWrap) break;
    for (int percent = 100; percent >= kSmallestFontPercent; percent -= 5) {
      if (percent < 100) {
        if (!canShrink) break;
        m_smallerFont.DeleteObject();
        // Scaling keeps the sign of the height, which a LOGFONT uses to tell character height from
        // cell height: -20 at 85 percent gives -17.
        shape.lfHeight = full * percent / 100;
        if (!m_smallerFont.CreateFontIndirect(&shape)) break;
        heldPercent = percent;
        SelectObject(hdc, m_smallerFont);
      }
      std::string fitted;
      const bool fits = wrap ? WrapCaption(hdc, width, height, &fitted) : CaptionFits(hdc, width);
      // The key's font goes back into the DC, since m_smallerFont is deleted in the next round and
      // must not be selected then.
      if (percent < 100) SelectObject(hdc, font);
      if (fits) {
        m_nFittedPercent = percent;
        m_strFitted = wrap ? fitted : m_strCaption;
        // In the wrapping pass m_smallerFont can still hold the last size of the first pass, which
        // a caption at full size does not need.
        if (percent == 100) m_smallerFont.DeleteObject();
        m_bSingleLine = m_strFitted.find('\n') == std::string::npos;
        m_bFitted = true;
        return;
      }
    }
  }
  // Too wide in every size: cut in the smallest one the key may take.
  if (canShrink && m_smallerFont.m_hObject) {
    // m_smallerFont still has the last size tried, and heldPercent tells DrawItem which one that
    // is.
    m_nFittedPercent = heldPercent;
    SelectObject(hdc, m_smallerFont);
  } else {
    m_smallerFont.DeleteObject();
  }
  // Measures in the font selected just above, so the cut matches the size that DrawItem uses.
  m_strFitted = CutCaption(hdc, width);
  SelectObject(hdc, font);
  m_bCut = true;
  m_bSingleLine = m_strFitted.find('\n') == std::string::npos;
  m_bFitted = true;
}

bool CQM_SoftkeyButton::CaptionFits(HDC hdc, int width) const {
  size_t start = 0;
  while (true) {
    const size_t end = m_strCaption.find('\n', start);
    // Without a further line feed the count is npos, which takes the rest of the caption.
    if (TextSize(hdc, m_strCaption.substr(start, end == std::string::npos ? end : end - start)).cx > width)
      return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool CQM_SoftkeyButton::WrapCaption(HDC hdc, int width, int height, std::string* wrapped) const {
  const int lineHeight = TextSize(hdc, "Ag").cy;
  // Whole lines only: a height of 40 with lines of 16 holds 2. A line height of 0 gives 0 lines,
  // so wrapping fails.
  const int maxLines = lineHeight > 0 ? height / lineHeight : 0;
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = m_strCaption.find('\n', start);
    const std::string given = m_strCaption.substr(start, end == std::string::npos ? end : end - start);
    // Greedy: each line takes as many of the given line's words as fit.
    std::string line;
    size_t at = 0;
    while (at <= given.size()) {
      size_t space = given.find(' ', at);
      if (space == std::string::npos) space = given.size();
      const std::string word = given.substr(at, space - at);
      at = space + 1;
      // Double, leading and trailing spaces give empty words. Skipping them leaves single spaces
      // between the words of a wrapped line.
      if (word.empty()) continue;
      const std::string longer = line.empty() ? word : line + " " + word;
      // If nine characters fit, "Start air pump" gives "Start air" and then "pump", as the third
      // word no longer fits behind the first two.
      if (TextSize(hdc, longer).cx <= width) {
        line = longer;
        continue;
      }
      if (TextSize(hdc, word).cx > width) return false;  // a word never breaks
      // The line is never empty here: with an empty line, longer is the word itself, and a word
      // too wide has already returned false.
      lines.push_back(line);
      line = word;
    }
    // Adds the last words, or an empty line where the caption has one; that line counts towards
    // the limit too.
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (static_cast<int>(lines.size()) > maxLines) return false;
  wrapped->clear();
  for (size_t i = 0; i < lines.size(); ++i) *wrapped += (i ? "\n" : "") + lines[i];
  return true;
}

// Cuts each line by itself and keeps the line feeds, so the caption keeps its number of lines even
// if one of them becomes empty.
std::string CQM_SoftkeyButton::CutCaption(HDC hdc, int width) const {
  std::string cut;
  size_t start = 0;
  while (true) {
    const size_t end = m_strCaption.find('\n', start);
    cut += CutKeepingNumbers(hdc, m_strCaption.substr(start, end == std::string::npos ? end : end - start), width);
    if (end == std::string::npos) return cut;
    cut += '\n';
    start = end + 1;
  }
}

void CQM_SoftkeyButton::SetShrinksToFit(bool shrinks) {
  if (shrinks == m_bShrinksToFit) return;
  m_bShrinksToFit = shrinks;
  // The caption is fitted again at the next painting, under the new setting.
  m_bFitted = false;
  if (m_hWnd) Invalidate();
}

void CQM_SoftkeyButton::DrawItem(LPDRAWITEMSTRUCT item) {
  HDC hdc = item->hDC;
  RECT area = item->rcItem;
  HFONT buttonFont = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
  // WM_GETFONT gives null for a window that was never given a font, so a stock font stands in. The
  // DC's own font is kept and goes back at both exits.
  HGDIOBJ oldFont = SelectObject(hdc, buttonFont ? buttonFont : GetStockObject(DEFAULT_GUI_FONT));
  // Leaves two pixels free on each side for the frame.
  FitCaption(hdc, (item->rcItem.right - item->rcItem.left) - 4, (item->rcItem.bottom - item->rcItem.top) - 4);
  // A caption that lost characters to the key's size is a cut text to the screen checks.
  if (m_bCut) host::NoteShortenedText(hdc, m_strCaption);
  if (m_nFittedPercent < 100 && m_smallerFont.m_hObject) SelectObject(hdc, m_smallerFont);
  COLORREF textColour = m_crText ? m_crText : GetSysColor(COLOR_BTNTEXT);
  const bool enabled = IsWindowEnabled();
  if (m_bPressed) {
    DrawEdge(hdc, &area, EDGE_SUNKEN, BF_RECT);
    OffsetRect(&area, 2, 2);
  } else {
    DrawEdge(hdc, &area, EDGE_RAISED, BF_RECT);
    InflateRect(&area, -1, -1);
    // A disabled key turns grey whatever its text colour is.
    if (!enabled) textColour = GetSysColor(COLOR_GRAYTEXT);
  }
  RECT face = area;
  InflateRect(&face, -1, -1);
  if (m_bPressed) {
    // The pushed content moved right and down; the face stays inside the frame.
    face.right = std::min(face.right, item->rcItem.right - 2);
    // On a key 50 high the pushed area runs from 2 to 52 and the face from 3 to 51; the limit
    // brings its bottom to 48.
    face.bottom = std::min(face.bottom, item->rcItem.bottom - 2);
  }
  HBRUSH background = CreateSolidBrush(m_crBackground);
  FillRect(hdc, &face, background);
  DeleteObject(background);

  const std::string& caption = m_strFitted;
  RECT textArea = area;
  if (HBITMAP picture = RecolouredPicture()) {
    const SIZE pictureSize = BitmapSize(picture);
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    int px = area.left + (areaWidth - pictureSize.cx) / 2;
    int py = area.top + (areaHeight - pictureSize.cy) / 2;
    if (!caption.empty() && m_nPicturePlacement != eSoftkeyTextOverPicture) {
      // Beside or above the picture the caption is laid out by its width as one line, so line
      // feeds are measured as spaces.
      std::string oneLine = caption;
      for (char& c : oneLine)
        if (c == '\n') c = ' ';
      const SIZE text = TextSize(hdc, oneLine);
      if (m_nPicturePlacement == eSoftkeyTextAbove) {
        const int block = text.cy + kLayoutGap + pictureSize.cy;
        const int top = area.top + (areaHeight - block) / 2;
        textArea = RECT{area.left, top, area.right, top + text.cy};
        py = top + text.cy + kLayoutGap;
      } else {
        // Text, gap and picture are centred together. In an area 100 wide with text 40 and picture
        // 20 the block is 64 and starts at 18; with the text on the left, it ends at 58 and the
        // picture starts at 62.
        const int block = text.cx + kLayoutGap + pictureSize.cx;
        const int left = area.left + (areaWidth - block) / 2;
        if (m_nPicturePlacement == eSoftkeyTextLeft) {
          textArea = RECT{left, area.top, left + text.cx, area.bottom};
          px = left + text.cx + kLayoutGap;
        } else {
          px = left;
          textArea = RECT{left + pictureSize.cx + kLayoutGap, area.top, left + block, area.bottom};
        }
      }
    }
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, picture);
    BitBlt(hdc, px, py, pictureSize.cx, pictureSize.cy, source, 0, 0, SRCCOPY);
    // Frees the picture from this DC, so that RecolouredPicture can later delete it.
    SelectObject(source, old);
    DeleteDC(source);
    if (!caption.empty() && m_nPicturePlacement == eSoftkeyTextOverPicture) {
      HFONT overFont = GetFontSlot(kPictureCaptionFontSlot);
      if (overFont) SelectObject(hdc, overFont);
      SetBkMode(hdc, TRANSPARENT);
      RECT over{area.left + 3, area.top, area.right, area.bottom};
      const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
      // The outline is the caption drawn four times, one pixel off along the diagonals, with the
      // real text on top. In the text's own colour it would only make the letters thicker.
      if (m_crOutline != textColour) {
        SetTextColor(hdc, m_crOutline);
        for (const POINT offset : {POINT{-1, -1}, POINT{1, -1}, POINT{-1, 1}, POINT{1, 1}}) {
          RECT moved = over;
          OffsetRect(&moved, offset.x, offset.y);
          DrawText(hdc, caption.c_str(), -1, &moved, format);
        }
      }
      SetTextColor(hdc, textColour);
      DrawText(hdc, caption.c_str(), -1, &over, format);
      SelectObject(hdc, oldFont);
      // The caption is already drawn, so the centred drawing below must not add it again.
      return;
    }
  }
  if (!caption.empty()) {
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, textColour);
    if (m_bSingleLine) {
      DrawText(hdc, caption.c_str(), -1, &textArea, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    } else {
      // DT_VCENTER works only for single lines, so the wrapped block is measured first and then
      // moved down by half the free height: 26 in 40 starts 7 lower.
      RECT measured = textArea;
      DrawText(hdc, caption.c_str(), -1, &measured, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX | DT_CALCRECT);
      const int height = measured.bottom - measured.top;
      RECT block = textArea;
      block.top += ((textArea.bottom - textArea.top) - height) / 2;
      block.bottom = block.top + height;
      DrawText(hdc, caption.c_str(), -1, &block, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    }
  }
  SelectObject(hdc, oldFont);
}

bool CQM_SoftkeyButton::ContainsPoint(CPoint point) const {
  RECT client;
  GetClientRect(&client);
  // Right and bottom edges are outside. While the mouse is captured, the point can lie beyond the
  // button and be negative.
  return point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
}

void CQM_SoftkeyButton::OnLButtonDown(UINT nFlags, CPoint point) {
  // Without a virtual key there is nothing to post, so the button behaves as an ordinary bitmap
  // button.
  if (m_nVirtualKey == 0) {
    CBitmapButton::OnLButtonDown(nFlags, point);
    return;
  }
  // Has to be read before Press changes it. OnMouseMove uses it to leave a key pressed that was
  // already shown so before the touch.
  m_bPressedAtTouch = m_bPressed;
  Press();
  ::PostMessage(::GetParent(m_hWnd), UWM_SOFTKEY_TOUCH_DOWN, m_nVirtualKey, kTouchKeyDown);
  // With the capture, moves and the touch up arrive here even after the finger has left the
  // button.
  SetCapture();
}

// The second of two quick taps arrives as a double click instead of a button down, and would
// otherwise post no key.
void CQM_SoftkeyButton::OnLButtonDblClk(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }

void CQM_SoftkeyButton::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_nVirtualKey == 0 || ::GetCapture() != m_hWnd) {
    CBitmapButton::OnMouseMove(nFlags, point);
    return;
  }
  // Sliding off the button releases it and sliding back presses it again, so the look shows
  // whether lifting the finger would count.
  if (ContainsPoint(point)) {
    if (!m_bPressed) Press();
  } else if (m_bPressed && !m_bPressedAtTouch) {
    Release();
  }
}

void CQM_SoftkeyButton::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_nVirtualKey == 0 || ::GetCapture() != m_hWnd) {
    CBitmapButton::OnLButtonUp(nFlags, point);
    return;
  }
  ::ReleaseCapture();
  HWND panel = ::GetParent(m_hWnd);
  // Only a touch that ends on the button posts the key. The touch-up message below follows in both
  // cases, after the key messages, so the panel gets an end for each touch it was told of.
  if (ContainsPoint(point)) {
    ::PostMessage(panel, WM_KEYDOWN, m_nVirtualKey, kTouchKeyDown);
    ::PostMessage(panel, WM_KEYUP, m_nVirtualKey, kTouchKeyUp);
  }
  ::PostMessage(panel, UWM_SOFTKEY_TOUCH_UP, m_nVirtualKey, kTouchKeyUp);
}

void CQM_SoftkeyButton::OnSetFocus(CWnd* pOldWnd) {
  // Hands the focus back to the window that had it, so touching a key does not take the keyboard
  // away from there.
  if (pOldWnd && pOldWnd->m_hWnd) ::SetFocus(pOldWnd->m_hWnd);
}

// TRUE tells Windows that the background is done; erasing it before DrawItem paints would flicker.
BOOL CQM_SoftkeyButton::OnEraseBkgnd(CDC*) { return TRUE; }
