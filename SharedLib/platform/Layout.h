#pragma once
// Screen and layout metrics, fonts and the dialog frame, by control box type. Types other than
// 1, 2 and 3 take the "other" column, which matches type 1's small screen.

#include <utility>
#include <vector>

#include "host/gdi/GdiTypes.h"

class CImageList;

// One row of metrics per control box type.
struct ControlBoxLayout {
  LONG m_lType;  // 0: any other type
  int m_iScreenWidth;
  int m_iScreenHeight;
  int m_iSoftkeyHeight;
  int m_iSoftkeyWidth;
  int m_iSoftkeyPanelGap;  // soft-key panel height = top + 6 x height + gap
  int m_iSoftkeyPanelTop;
  int m_iStatusBarHeight;
  int m_iSoftkeyIconInsetX;
  int m_iSoftkeyIconInsetY;
  int m_iInfoLayoutColumnWidth;
  int m_iInfoLayoutWideWidth;
  int m_iInfoLayoutRowHeight;
  int m_iInfoLayoutSpacing;
  int m_iInfoLayoutMaxColumns;
  int m_iEditHeight;
  int m_iLineWidth;
  int m_iSymbolSize;
  double m_dFontScale;       // a font size a becomes a x scale / 1.1 + 0.5
  double m_dLargeFontScale;  // the same for large fonts
  double m_dPixelAspect;
};

// The row of the fitted control box type.
const ControlBoxLayout& GetControlBoxLayout();

int GetScreenWidth();
int GetScreenHeight();
int GetSoftkeyHeight();
int GetSoftkeyWidth();
int GetSoftkeyPanelGap();
int GetSoftkeyPanelTop();
int GetStatusBarHeight();
int GetSoftkeyIconInsetX();
int GetSoftkeyIconInsetY();
int GetInfoLayoutColumnWidth();
int GetInfoLayoutWideWidth();
int GetInfoLayoutRowHeight();
int GetInfoLayoutSpacing();
int GetInfoLayoutMaxColumns();
int GetEditHeight();
int GetLineWidth();
int GetSymbolSize();
double GetFontScale();
double GetLargeFontScale();
double GetPixelAspect();
// A fixed pixel size of the 480-pixel screens on the fitted screen: unchanged there, on control
// box type 3 round(n x 1.8 / 1.1) across and round(n x 2.0 / 1.1) down.
int ScaleToScreenX(int n);
int ScaleToScreenY(int n);
// The height in pixels of a one-line text label: 28 on control box type 3, else 15.
int GetTextRowHeight();

// The system's button-face colour for type 1, light grey (0xC0C0C0) otherwise.
COLORREF GetDialogBackColour();
// Grows the rectangle by the dialog frame on each side; for types 2 and 3 the bottom then moves
// up by the status bar height plus one.
void FitDialogRect(RECT* rect);

// Appends the fitted type's 40 fonts (string resource id, index 0 to 39), then (20108, 40).
void BuildFontTable(std::vector<std::pair<UINT, int>>* table);

// Loads bitmap resource `bitmapId` of the current resource module as images `imageWidth` wide,
// the mask colour transparent, and attaches them to the image list (whatever it held before is
// released). `flags` are the loader's flags and change nothing here. False, with the image list
// left empty, when the bitmap is missing.
bool LoadImageList(CImageList* imageList, UINT bitmapId, int imageWidth, int grow, COLORREF mask, UINT flags);
