#pragma once
// Device contexts and the drawing calls. A DC draws either into the screen image (a screen DC,
// made by the window system for GetDC/BeginPaint) or into the bitmap selected into it (a memory
// DC). A DC is used by one thread at a time; screen DCs take the screen lock for each call.
//
// Pixel rules are those of Windows: no antialiasing; a 1-pixel line from (x1, y1) to (x2, y2)
// covers the pixels of the Bresenham walk without the last one; filled shapes (Rectangle,
// Ellipse, FillRect…) exclude their right and bottom edges.

#include <string>
#include <vector>

#include "host/gdi/DcModes.h"
#include "host/gdi/GdiObject.h"
#include "host/gdi/GdiTypes.h"

// ---- Creation
// A memory DC, with a 1x1 monochrome bitmap selected until the caller selects its own.
HDC CreateCompatibleDC(HDC hdc);
// Deletes memory DCs; screen DCs go through host::DeleteScreenDC (FALSE here).
BOOL DeleteDC(HDC hdc);
// Returns the save level (1, 2…), 0 on failure. RestoreDC(hdc, -1) restores the last save;
// a positive level restores that save and drops the later ones.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int nSavedDC);

namespace host {

// A DC that draws into the screen image with its logical (0, 0) at origin (screen coordinates),
// clipped to the visible region (screen coordinates; copied; null = the whole screen), adding
// what it draws to the screen's damage.
HDC CreateScreenDC(POINT origin, HRGN visibleRegion);
// Moves or re-clips a screen DC that its owner keeps (a window moved or was uncovered).
BOOL UpdateScreenDC(HDC hdc, POINT origin, HRGN visibleRegion);
BOOL DeleteScreenDC(HDC hdc);
bool IsScreenDC(HDC hdc);

// A text that a window drew wider than the room it had: its control's rectangle, or the part of
// the screen the window's parents leave it. Kept for the latest repaint of each window (the window
// system names the window and its room when it makes the DC), so that tests can find texts
// that lose letters at an edge. A repaint's DC drops what the window's earlier DCs noted.
struct STextCut {
  const void* m_pWindow;  // the HWND
  std::string m_strText;
  RECT m_rcText;      // the drawn text, screen coordinates
  RECT m_rcRoom;      // what showed of it
  bool m_bShortened;  // its drawer cut it to fit (NoteShortenedText), rather than drawn past its room
};
void SetScreenDCTextBounds(HDC hdc, const void* window, const RECT& bounds, bool repaint);
std::vector<STextCut> GetCutTexts();
// Number of live DCs, for leak tests.
size_t CountDCs();
// Number of live GDI objects other than DCs and stock objects.
size_t CountGdiObjects();

}  // namespace host

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);  // returns the previous object of that kind
// Selecting a region copies it as the clip region (like SelectClipRgn) and returns its complexity.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);

// ---- Attributes (the modes are in DcModes.h)
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);

constexpr UINT GDI_ERROR = 0xFFFFFFFFu;
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// R2_COPYPEN, R2_XORPEN, R2_NOT, R2_NOP, R2_BLACK, R2_WHITE, R2_NOTCOPYPEN are drawn as such;
// the others draw as R2_COPYPEN. Only tests call it; the program makes no such call.
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);

// Only tests call it; the program makes no such call.
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);

int SetStretchBltMode(HDC hdc, int mode);  // recorded; stretching is always nearest-pixel

// ---- Coordinates: logical = device - viewport origin + window origin (MM_TEXT only).
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt);
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt);
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c);
BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c);

// ---- Clipping (regions in device coordinates of the DC, as on Windows)
int SelectClipRgn(HDC hdc, HRGN hrgn);  // null removes the clip region
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int GetClipBox(HDC hdc, LPRECT lprect);  // logical coordinates
int GetClipRgn(HDC hdc, HRGN hrgn);      // 1 with a clip region, 0 without, -1 on error
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int x, int y);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* lprect);

// ---- Lines and shapes (pen outlines, brush fills)
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
BOOL PolylineTo(HDC hdc, const POINT* apt, int cpt);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL Pie(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL InvertRect(HDC hDC, const RECT* lprc);
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
BOOL PaintRgn(HDC hdc, HRGN hrgn);
BOOL InvertRgn(HDC hdc, HRGN hrgn);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);  // the colour set, or -1
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);  // CLR_INVALID outside the clip or the surface
BOOL DrawFocusRect(HDC hDC, const RECT* lprc);

constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER;
constexpr UINT BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER;
constexpr UINT BDR_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT BDR_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;
// Draws the edge in the system 3-D colours; BF_ADJUST shrinks *qrc by the edge drawn.
BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);

// ---- Text
struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  char tmFirstChar;
  char tmLastChar;
  char tmDefaultChar;
  char tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using LPTEXTMETRIC = TEXTMETRIC*;
using TEXTMETRICA = TEXTMETRIC;
using TEXTMETRICW = TEXTMETRIC;

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm);
// c is a count of bytes of UTF-8 text.
BOOL GetTextExtentPoint32(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
BOOL GetTextExtentPoint(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
BOOL GetTextExtentExPoint(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                          LPINT lpnDx, LPSIZE lpSize);
int GetTextFace(HDC hdc, int c, LPSTR lpName);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR lpString, int c);

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
// lpDx (per-character advances) is ignored.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                const INT* lpDx);

constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_INTERNAL = 0x00001000;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_PREFIXONLY = 0x00200000;
// cchText -1: zero-terminated. Returns the height of the text (0 on failure); with DT_VCENTER or
// DT_BOTTOM the offset from the top of lprc to the bottom of the text, as on Windows.
int DrawText(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
#define DrawTextA DrawText
#define DrawTextW DrawText

// ---- Blits
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// Any ternary raster operation (the high byte of the low word selects it) works, on the DC's
// pattern brush; a blit between two DCs of the screen takes the screen lock once.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Copies the source, leaving destination pixels where the source has crTransparent.
BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);

// ---- Device capabilities
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
// Every DC reports the screen size, 16 bits per pixel (the control boxes' display depth) and 96
// pixels per inch.
int GetDeviceCaps(HDC hdc, int index);
