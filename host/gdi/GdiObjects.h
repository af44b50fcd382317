#pragma once
// The objects behind pen, brush, font and bitmap handles (internal to host/gdi).

#include <cairo.h>
#include <pango/pango.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/gdi/GdiObjectTypes.h"
#include "host/gdi/GdiTable.h"

namespace host {

class CPenObject : public CGdiObject {
 public:
  CPenObject(int style, int width, COLORREF colour)
      : CGdiObject(EGdiKind::Pen), m_nStyle(style), m_nWidth(width), m_colour(colour) {}
  int m_nStyle;
  int m_nWidth;  // 0 and 1 are both one pixel
  COLORREF m_colour;
};

class CBrushObject : public CGdiObject {
 public:
  CBrushObject() : CGdiObject(EGdiKind::Brush) {}
  UINT m_nStyle = BS_SOLID;
  COLORREF m_colour = 0;
  int m_nHatch = 0;
  // BS_PATTERN: the 8x8 pattern, rows top first, 0x00RRGGBB; for a monochrome source the values
  // are 0 or 0xFFFFFF and m_bMonoPattern is set (colours come from the DC when used).
  uint32_t m_pattern[64] = {};
  bool m_bMonoPattern = false;
};

// What text drawing needs of a font, in whole pixels.
struct CFontMetrics {
  int m_nEm = 0;  // character height: the size Pango renders at
  int m_nAscent = 0;
  int m_nDescent = 0;
  int m_nExternalLeading = 0;
  int m_nAveCharWidth = 0;
  int m_nMaxCharWidth = 0;
};

class CFontObject : public CGdiObject {
 public:
  explicit CFontObject(const LOGFONT& logFont);
  ~CFontObject() override;

  LOGFONT m_logFont;
  // The Pango description (family resolved to a pinned font, absolute size in pixels). Read-only
  // after construction, so any thread may use it.
  PangoFontDescription* m_pDescription = nullptr;
  // Unique to this font for the life of the program (text shaped in it is cached by it).
  const uint64_t m_nSerial;
  // Computed at creation; read-only after.
  const CFontMetrics& GetMetrics();

 private:
  CFontMetrics m_metrics;
};

class CBitmapObject : public CGdiObject {
 public:
  CBitmapObject() : CGdiObject(EGdiKind::Bitmap) {}
  ~CBitmapObject() override;

  // A colour bitmap (32 bits), a monochrome one, or a DIB section in the layout of its header.
  static std::shared_ptr<CBitmapObject> CreateDevice(int width, int height, int bitsPixel);
  static std::shared_ptr<CBitmapObject> CreateDib(const BITMAPINFO* info, void** bits);

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBitsPixel = 32;
  bool m_bDib = false;
  bool m_bTopDown = false;
  uint8_t* m_pBits = nullptr;  // DIB pixels as the caller sees them
  int m_nDibStride = 0;
  DWORD m_dwCompression = BI_RGB;
  DWORD m_masks[3] = {};  // 16-bit channel masks (red, green, blue)
  std::vector<uint32_t> m_colourTable;  // 8-bit sections: 0x00RRGGBB
  // The drawing surface (CAIRO_FORMAT_RGB24). For most DIB layouts this is a shadow that Prepare
  // fills from the bits and Commit writes back; a top-down 32-bit section shares the bits.
  cairo_surface_t* m_pSurface = nullptr;
  bool m_bShared = false;
  // The DC that has it selected (a bitmap is in at most one DC at a time).
  std::atomic<void*> m_pOwner{nullptr};
  // Guards the pixels while a DC draws or another DC reads them.
  std::recursive_mutex m_lock;

  bool IsMono() const { return m_nBitsPixel == 1; }
  // Brings the shadow up to date with the bits inside rect (surface coordinates).
  void Prepare(const RECT& rect);
  // Writes the shadow back into the bits inside rect (and keeps a monochrome bitmap two-toned).
  void Commit(const RECT& rect);
  // Drops cached nearest-palette lookups after a colour table change.
  void ColourTableChanged();
  uint8_t NearestIndex(uint32_t rgb);

  uint32_t* Row(int y) const;
  int GetStride() const { return cairo_image_surface_get_stride(m_pSurface); }

 private:
  std::unordered_map<uint32_t, uint8_t> m_nearest;
};

std::shared_ptr<CPenObject> LookupPen(HGDIOBJ h);
std::shared_ptr<CBrushObject> LookupBrush(HGDIOBJ h);
std::shared_ptr<CFontObject> LookupFont(HGDIOBJ h);
std::shared_ptr<CBitmapObject> LookupBitmap(HGDIOBJ h);

// Stock objects: made once, never deleted.
HGDIOBJ GetStockHandle(int index);
std::shared_ptr<CFontObject> GetDefaultFont();

// 0x00RRGGBB (cairo pixel) from and to COLORREF (0x00BBGGRR).
inline uint32_t ColourToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
inline COLORREF PixelToColour(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
uint32_t Expand555(uint32_t v);
// Nearest of black and white, for monochrome targets.
inline uint32_t MonoOf(uint32_t p) {
  return (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) > 382 ? 0xFFFFFFu : 0u;
}

}  // namespace host
