#pragma once
// The object behind an HDC and the scope every drawing call runs in (internal to host/gdi).

#include <cairo.h>
#include <pixman.h>

#include <memory>
#include <mutex>
#include <vector>

#include "host/gdi/DcModes.h"
#include "host/gdi/GdiObjects.h"

namespace host {

// A pixman region that copies like a value.
class CRegionValue {
 public:
  CRegionValue() { pixman_region32_init(&m_region); }
  CRegionValue(const CRegionValue& other) {
    pixman_region32_init(&m_region);
    pixman_region32_copy(&m_region, const_cast<pixman_region32_t*>(&other.m_region));
  }
  CRegionValue& operator=(const CRegionValue& other) {
    if (this != &other) pixman_region32_copy(&m_region, const_cast<pixman_region32_t*>(&other.m_region));
    return *this;
  }
  ~CRegionValue() { pixman_region32_fini(&m_region); }
  pixman_region32_t* Get() { return &m_region; }
  const pixman_region32_t* Get() const { return &m_region; }

 private:
  pixman_region32_t m_region;
};

// What SaveDC saves.
struct CDcState {
  HGDIOBJ m_hPen = nullptr;
  HGDIOBJ m_hBrush = nullptr;
  HGDIOBJ m_hFont = nullptr;
  HGDIOBJ m_hBitmap = nullptr;
  std::shared_ptr<CPenObject> m_pen;
  std::shared_ptr<CBrushObject> m_brush;
  std::shared_ptr<CFontObject> m_font;
  std::shared_ptr<CBitmapObject> m_bitmap;
  COLORREF m_textColour = RGB(0, 0, 0);
  COLORREF m_bkColour = RGB(255, 255, 255);
  COLORREF m_dcBrushColour = RGB(255, 255, 255);
  COLORREF m_dcPenColour = RGB(0, 0, 0);
  int m_nBkMode = OPAQUE;
  UINT m_nTextAlign = TA_LEFT | TA_TOP;
  int m_nRop2 = R2_COPYPEN;
  int m_nPolyFillMode = ALTERNATE;
  int m_nStretchMode = BLACKONWHITE;
  POINT m_position{0, 0};
  POINT m_viewportOrg{0, 0};
  POINT m_windowOrg{0, 0};
  bool m_bHasClip = false;
  CRegionValue m_clip;  // device coordinates
};

class CDcObject : public CGdiObject {
 public:
  explicit CDcObject(bool screen) : CGdiObject(EGdiKind::Dc), m_bScreen(screen) {}
  ~CDcObject() override;

  // Held by the thread that uses the DC for the length of one call.
  std::recursive_mutex m_lock;
  const bool m_bScreen;
  POINT m_origin{0, 0};  // screen DCs: device (0, 0) in screen coordinates
  bool m_bHasVisible = false;
  CRegionValue m_visible;  // screen DCs: screen coordinates
  // Screen DCs of a window: the part of the screen its ancestors leave it (screen coordinates,
  // overlapping windows not taken off), against which a text drawn is checked for being cut.
  bool m_bHasTextBounds = false;
  RECT m_textBounds{0, 0, 0, 0};
  // The window the DC draws for: a screen DC's window, or for a memory DC the window of the DC
  // it was made compatible with (its texts are then checked against its bitmap).
  const void* m_pTextWindow = nullptr;
  CDcState m_state;
  std::vector<CDcState> m_saved;

  // Clip in surface coordinates, recomputed when m_bClipValid is cleared.
  bool m_bClipValid = false;
  unsigned m_nClipGeneration = 0;
  CRegionValue m_surfaceClip;

  // Logical to surface: add these.
  int OffsetX() const { return m_state.m_viewportOrg.x - m_state.m_windowOrg.x + (m_bScreen ? m_origin.x : 0); }
  int OffsetY() const { return m_state.m_viewportOrg.y - m_state.m_windowOrg.y + (m_bScreen ? m_origin.y : 0); }
  // Device to surface.
  int DeviceX() const { return m_bScreen ? m_origin.x : 0; }
  int DeviceY() const { return m_bScreen ? m_origin.y : 0; }
};

std::shared_ptr<CDcObject> LookupDc(HDC hdc);
// Drops the cut texts noted for a window: it is about to draw again.
void ForgetCutTextsOf(const void* window);

// One drawing call on a DC: holds the DC, the screen lock or the bitmap's lock, knows the
// surface and the clip, and on leaving commits what was touched (DIB bits, damage).
class CDrawScope {
 public:
  explicit CDrawScope(HDC hdc);
  // For a second DC in the same call (a blit source), sharing the screen lock.
  CDrawScope(HDC hdc, bool sourceOnly);
  ~CDrawScope();
  CDrawScope(const CDrawScope&) = delete;
  CDrawScope& operator=(const CDrawScope&) = delete;

  bool IsValid() const { return m_pSurface != nullptr; }
  CDcObject& Dc() { return *m_dc; }
  CDcState& State() { return m_dc->m_state; }
  cairo_surface_t* Surface() { return m_pSurface; }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int Stride() const { return m_nStride; }
  bool IsMono() const { return m_pBitmap && m_pBitmap->IsMono(); }
  CBitmapObject* Bitmap() { return m_pBitmap; }

  // The clip in surface coordinates.
  const pixman_region32_t* Clip() const { return m_dc->m_surfaceClip.Get(); }
  const pixman_box32_t* ClipBoxes(int* count) const;
  RECT ClipBounds() const;

  // Before touching pixels inside rect (surface coordinates): brings DIB bits in. Returns the
  // part of rect inside the clip, empty when there is nothing to draw.
  RECT Touch(const RECT& rect);
  // Before reading pixels inside rect without drawing them (a blit source).
  void Read(const RECT& rect);

  // A cairo context on the surface, antialiasing off, clipped, in surface coordinates.
  cairo_t* CreateCairo();

  // Pixel access (surface coordinates, no clip test).
  uint32_t* Row(int y) const {
    return reinterpret_cast<uint32_t*>(m_pData + static_cast<ptrdiff_t>(y) * m_nStride);
  }
  bool InClip(int x, int y) const;
  // Flush before direct pixel access, mark after.
  void BeginPixels();
  void EndPixels(const RECT& rect);

 private:
  void Open(HDC hdc, bool sourceOnly);
  std::shared_ptr<CDcObject> m_dc;
  std::unique_lock<std::recursive_mutex> m_dcLock;
  std::unique_lock<std::recursive_mutex> m_targetLock;
  cairo_surface_t* m_pSurface = nullptr;
  CBitmapObject* m_pBitmap = nullptr;
  std::shared_ptr<CBitmapObject> m_bitmapHold;
  unsigned char* m_pData = nullptr;
  int m_nStride = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bSourceOnly = false;
  bool m_bTouched = false;
  RECT m_touched{0, 0, 0, 0};
};

// Raster-operation helpers shared by the drawing files.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);
// Colours as pixels for the scope's target (monochrome targets get black or white).
uint32_t TargetPixel(CDrawScope& scope, COLORREF colour);

// Fills rect (surface coordinates, already within the surface) with a brush through the clip.
void FillRectWithBrush(CDrawScope& scope, const RECT& rect, const CBrushObject& brush, int rop2);
// Sets a cairo source for the brush (patterns aligned to the DC's device origin); false for a
// null brush.
bool SetBrushSource(CDrawScope& scope, cairo_t* cr, const CBrushObject& brush);
// The brush's colour at a surface pixel (for raster operations with a pattern).
uint32_t BrushPixelAt(CDrawScope& scope, const CBrushObject& brush, int x, int y);
// Resolves (HBRUSH)(COLOR_x + 1) as Windows does, then real brush handles.
std::shared_ptr<CBrushObject> ResolveBrush(HBRUSH hbr);

}  // namespace host
