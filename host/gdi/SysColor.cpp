#include "host/gdi/SysColor.h"

#include "host/gdi/GdiObjects.h"
#include "host/win/WinError.h"

namespace {

// The classic scheme, by index (COLOR_SCROLLBAR .. COLOR_MENUBAR).
constexpr COLORREF kSysColours[] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25, unused
    RGB(0, 0, 255),      // COLOR_HOTLIGHT
    RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 0, 128),      // COLOR_MENUHILIGHT
    RGB(192, 192, 192),  // COLOR_MENUBAR
};
constexpr int kSysColourCount = static_cast<int>(sizeof(kSysColours) / sizeof(kSysColours[0]));

struct CSysBrushes {
  HBRUSH m_handles[kSysColourCount] = {};
  CSysBrushes() {
    for (int i = 0; i < kSysColourCount; ++i) {
      auto brush = std::make_shared<host::CBrushObject>();
      brush->m_nStyle = BS_SOLID;
      brush->m_colour = kSysColours[i];
      brush->m_bStock = true;
      m_handles[i] = static_cast<HBRUSH>(host::RegisterGdiObject(brush));
    }
  }
};

}  // namespace

DWORD GetSysColor(int nIndex) {
  if (nIndex < 0 || nIndex >= kSysColourCount) return 0;
  return kSysColours[nIndex];
}

HBRUSH GetSysColorBrush(int nIndex) {
  static CSysBrushes* brushes = new CSysBrushes;  // stock: never deleted
  if (nIndex < 0 || nIndex >= kSysColourCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return brushes->m_handles[nIndex];
}
