#pragma once
// GDI objects: pens, brushes, fonts, bitmaps and DIB sections, the stock objects, and the calls
// that create, describe and delete them. Objects may be created on one thread and selected on
// another; a deleted or made-up handle is refused (NULL/0/FALSE), never followed. The records the
// calls take (LOGPEN, LOGFONT, BITMAPINFO…) are in GdiObjectTypes.h.

#include "host/gdi/GdiObjectTypes.h"
#include "host/gdi/GdiTypes.h"

// Object kinds (GetObjectType).
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_MEMDC = 10;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

HGDIOBJ GetStockObject(int i);
// Deleting a stock object succeeds and does nothing; an object selected into a DC (or held by a
// SaveDC state) is not deleted (FALSE), as on Windows.
BOOL DeleteObject(HGDIOBJ ho);
DWORD GetObjectType(HGDIOBJ h);
// Fills LOGPEN, LOGBRUSH, LOGFONT, BITMAP or DIBSECTION (by cbBuffer) and returns the bytes
// written; with a null buffer the size needed; 0 for a bad handle.
int GetObject(HGDIOBJ h, int c, LPVOID pv);
#define GetObjectA GetObject
#define GetObjectW GetObject

// ---- Pens
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* plpen);

// ---- Brushes
HBRUSH CreateSolidBrush(COLORREF color);
// Hatch lines in the colour; the gaps in the DC's background colour unless the mode is TRANSPARENT.
HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
// The top-left 8x8 pixels of the bitmap, copied at creation. A monochrome bitmap uses the DC's
// text colour for 0 bits and background colour for 1 bits, as on Windows.
HBRUSH CreatePatternBrush(HBITMAP hbm);
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);

// ---- Fonts
HFONT CreateFontIndirect(const LOGFONT* lplf);
HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                 DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                 DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);

namespace host {

// Reads a font specification "face:height:weight:italic:charset" into a cleared LOGFONT, the
// height and weight as written; false unless all five fields are there and numeric and the face
// is not empty.
bool ParseFontSpec(const char* spec, LOGFONT* out);

// The face a LOGFONT face name resolves to among the pinned fonts ("Liberation Sans", "Tahoma"…).
const char* ResolveFontFace(const char* faceName);

}  // namespace host

// ---- Bitmaps and DIB sections
// Planes must be 1; bits per pixel 1 (monochrome), 8 (grey ramp palette), 16 (5-5-5), 24 or 32.
// lpBits (may be null) holds rows of the Windows layout, top-down, each padded to 2 bytes.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
// The format of the bitmap selected in hdc: a memory DC with its default bitmap gives a
// monochrome bitmap, as on Windows; a screen DC (or null) a colour bitmap. Contents black.
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// 8-bit (palette from the colour table), 16-bit (5-5-5 with BI_RGB; 5-6-5 or 5-5-5 with
// BI_BITFIELDS), 24-bit and 32-bit sections; *ppvBits receives the pixels in the layout the header
// describes (bottom-up unless the height is negative, rows padded to 4 bytes), zero-filled, and
// the caller may write them at any time. hSection must be null.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD offset);
// Copies rows [start, start + cLines) (counted from the bottom for a bottom-up header) out of or
// into a bitmap in the layout of lpbmi (8, 16, 24 or 32 bits). With lpvBits null, GetDIBits fills
// the header (size, bits, image size) and returns the height. Colours written into an 8-bit
// layout are mapped to the nearest entry of lpbmi's colour table. The bitmap must not be selected
// into a DC other than hdc.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
              UINT ColorUse);
// The colour table of the 8-bit section selected into hdc.
UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);
BOOL GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize);

namespace host {

// A bitmap made from 32-bit 0x00RRGGBB pixels (row stride in bytes), for the resource loader.
HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels, int stride);
// Width and height of a bitmap; false for a bad handle.
bool GetBitmapSize(HBITMAP hbm, SIZE* out);

}  // namespace host
