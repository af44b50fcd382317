/*
 * Answers layout questions by looking up the current control box type on each call, so a change of
 * type takes effect at the next call. The plain metrics come from one table row, while scaling,
 * text row height, dialog colour and the font list branch on the type themselves. A new type
 * therefore needs a table row and a look at each of those branches.
 */
#include "SharedLib/platform/Layout.h"

#include <cmath>
#include <iterator>

#include "SharedLib/platform/ControlBox.h"
#include "host/gdi/SysColor.h"
#include "host/mfc/GdiObject.h"
#include "host/user/WinUser.h"

namespace {

// clang-format off
const ControlBoxLayout kLayouts[] = {
  // type  width height skH skW gap top status insX insY colW wideW rowH spc cols edit line sym font large aspect
  {1,      480,  234,   39,  60,  0,  0,  16,    4,   4,   32,  108,  15,  10, 3,   15,  1,   15, 1.1, 1.1,  1.0},
  {2,      480,  272,   46,  60, -2,  0,  26,    2,   4,   42,  108,  14,  10, 3,   15,  2,   15, 1.1, 1.1,  1.0},
  {3,      800,  480,   80, 100,  0,  0,  30,    4,   4,   65,  180,  28,  10, 3,   28,  2,   35, 1.8, 2.0,  1.0},
  {0,      480,  234,   39,  60,  0,  0,  16,    2,   2,   32,  108,  15,  10, 3,   15,  1,   15, 1.1, 1.1,  1.0},
};

// Font string resources by index 0 to 39.
const UINT kType1Fonts[40] = {
  20107, 20129, 20108, 20109, 20121, 20110, 20118, 20111, 20112, 20113,
  20114, 20116, 20117, 20119, 20120, 20566, 20125, 20126, 20540, 20541,
  20596, 20597, 20530, 20531, 20532, 20533, 20534, 20535, 20536, 20537,
  20538, 20539, 20593, 20594, 20527, 20528, 20529, 20153, 20661, 20595,
};
// Differs from the type 1 table at index 9 only: 20604 in place of 20113.
const UINT kType2Fonts[40] = {
  20107, 20129, 20108, 20109, 20121, 20110, 20118, 20111, 20112, 20604,
  20114, 20116, 20117, 20119, 20120, 20566, 20125, 20126, 20540, 20541,
  20596, 20597, 20530, 20531, 20532, 20533, 20534, 20535, 20536, 20537,
  20538, 20539, 20593, 20594, 20527, 20528, 20529, 20153, 20661, 20595,
};
// From index 20 on the ids equal those of type 1; the differences lie in the first twenty.
const UINT kType3Fonts[40] = {
  20621, 20620, 20622, 20623, 20631, 20624, 20625, 20629, 20630, 20619,
  20626, 20627, 20628, 20119, 20678, 20566, 20125, 20680, 20632, 20633,
  20596, 20597, 20530, 20531, 20532, 20533, 20534, 20535, 20536, 20537,
  20538, 20539, 20593, 20594, 20527, 20528, 20529, 20153, 20661, 20595,
};
// clang-format on

constexpr UINT kFinalFont = 20108;
// All three channels are equal, so the value reads the same in COLORREF's blue-green-red order.
constexpr COLORREF kLightGrey = 0xC0C0C0;

}  // namespace

const ControlBoxLayout& GetControlBoxLayout() {
  const LONG type = GetControlBoxType();
  for (const ControlBoxLayout& row : kLayouts)
    if (row.m_lType == type) return row;
  // The type 0 row must stay last, because any type without a row of its own, such as 4 or 9, ends
  // here.
  return kLayouts[std::size(kLayouts) - 1];
}

// The factor is type 3's font scale over the 1.1 of the other rows. For n = 10 it gives 16.36, so
// 16 pixels.
int ScaleToScreenX(int n) { return GetControlBoxType() == 3 ? static_cast<int>(std::lround(n * 1.8 / 1.1)) : n; }
// Uses the large font scale, so heights grow more than widths: 10 becomes 18.18, so 18 pixels.
int ScaleToScreenY(int n) { return GetControlBoxType() == 3 ? static_cast<int>(std::lround(n * 2.0 / 1.1)) : n; }
// Not the same as the info layout row height, which is 14 on type 2 where this gives 15.
int GetTextRowHeight() { return GetControlBoxType() == 3 ? 28 : 15; }

int GetScreenWidth() { return GetControlBoxLayout().m_iScreenWidth; }
int GetScreenHeight() { return GetControlBoxLayout().m_iScreenHeight; }
// On types 1 and 3 six keys fill the screen height exactly: 6 x 39 = 234 and 6 x 80 = 480.
int GetSoftkeyHeight() { return GetControlBoxLayout().m_iSoftkeyHeight; }
int GetSoftkeyWidth() { return GetControlBoxLayout().m_iSoftkeyWidth; }
int GetSoftkeyPanelGap() { return GetControlBoxLayout().m_iSoftkeyPanelGap; }
int GetSoftkeyPanelTop() { return GetControlBoxLayout().m_iSoftkeyPanelTop; }
int GetStatusBarHeight() { return GetControlBoxLayout().m_iStatusBarHeight; }
int GetSoftkeyIconInsetX() { return GetControlBoxLayout().m_iSoftkeyIconInsetX; }
int GetSoftkeyIconInsetY() { return GetControlBoxLayout().m_iSoftkeyIconInsetY; }
int GetInfoLayoutColumnWidth() { return GetControlBoxLayout().m_iInfoLayoutColumnWidth; }
int GetInfoLayoutWideWidth() { return GetControlBoxLayout().m_iInfoLayoutWideWidth; }
int GetInfoLayoutRowHeight() { return GetControlBoxLayout().m_iInfoLayoutRowHeight; }
int GetInfoLayoutSpacing() { return GetControlBoxLayout().m_iInfoLayoutSpacing; }
int GetInfoLayoutMaxColumns() { return GetControlBoxLayout().m_iInfoLayoutMaxColumns; }
int GetEditHeight() { return GetControlBoxLayout().m_iEditHeight; }
int GetLineWidth() { return GetControlBoxLayout().m_iLineWidth; }
int GetSymbolSize() { return GetControlBoxLayout().m_iSymbolSize; }
double GetFontScale() { return GetControlBoxLayout().m_dFontScale; }
double GetLargeFontScale() { return GetControlBoxLayout().m_dLargeFontScale; }
double GetPixelAspect() { return GetControlBoxLayout().m_dPixelAspect; }

COLORREF GetDialogBackColour() { return GetControlBoxType() == 1 ? GetSysColor(COLOR_BTNFACE) : kLightGrey; }

void FitDialogRect(RECT* rect) {
  if (!rect) return;
  const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
  const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
  rect->left -= frameX;
  rect->top -= frameY;
  rect->right += frameX;
  rect->bottom += frameY;
  const LONG type = GetControlBoxType();
  // On type 3 the status bar is 30 pixels high, so the bottom ends 31 above the framed edge. The
  // top stays where the frame put it, which makes the rectangle shorter instead of moving it.
  if (type == 2 || type == 3) rect->bottom -= GetStatusBarHeight() + 1;
}

void BuildFontTable(std::vector<std::pair<UINT, int>>* table) {
  if (!table) return;
  const UINT* fonts = nullptr;
  switch (GetControlBoxType()) {
    case 1:
      fonts = kType1Fonts;
      break;
    case 2:
      fonts = kType2Fonts;
      break;
    case 3:
      fonts = kType3Fonts;
      break;
    default:
      break;
  }
  // Other types have no list and get the final entry alone. Entries already in the table are kept,
  // so a caller wanting a fresh table passes an empty one.
  if (fonts)
    for (int i = 0; i < 40; ++i) table->emplace_back(fonts[i], i);
  table->emplace_back(kFinalFont, 40);
}

bool LoadImageList(CImageList* imageList, UINT bitmapId, int imageWidth, int grow, COLORREF mask, UINT) {
  if (!imageList) return false;
  // Releasing first frees the object for Create, and it means a failed load leaves no stale images
  // behind.
  imageList->DeleteImageList();
  return imageList->Create(bitmapId, imageWidth, grow, mask) != FALSE;
}
