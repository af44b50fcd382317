#pragma once
// Regions (HRGN) over pixman, usable from any thread: each call locks the region it touches.

#include <vector>

#include "host/gdi/GdiTypes.h"

// pixman's region type, declared as pixman.h does, so that users of regions need not see pixman.
typedef struct pixman_region32 pixman_region32_t;

// Region complexity, the result of most region calls.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* lprect);
// The pixels whose centres lie inside the closed polygon by the fill mode (ALTERNATE: even-odd,
// WINDING: non-zero; DcModes.h names them). Null with ERROR_INVALID_PARAMETER for fewer than two points or
// another mode.
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// hrgnSrc2 is ignored for RGN_COPY. The destination must exist already, as on Windows.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int OffsetRgn(HRGN hrgn, int x, int y);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
int GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
// Only tests call it; the program makes no such call.
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// Regions are freed with DeleteObject (GdiObject.h).

namespace host {

// Bridges for the window system, which keeps visible regions as pixman regions.
HRGN CreateRegionFromPixman(const pixman_region32_t* region);
// Copies the region into an initialised pixman region; false for a bad handle.
bool CopyRegionToPixman(HRGN hrgn, pixman_region32_t* out);
// The rectangles of the region, top to bottom, left to right (empty for a bad handle).
std::vector<RECT> GetRegionRects(HRGN hrgn);

}  // namespace host
