#pragma once
// An off-screen bitmap with its own memory DC that views paint into and then copy to the screen.
// Its pixels are 16-bit 5-5-5 values (red in bits 10-14, green 5-9, blue 0-4, each the top five
// bits of the colour component; white 0xFFFF), rows bottom-up and padded to 4 bytes. The dirty
// rectangle collects what was painted since the owner last reset it.

#include "host/gdi/Gdi.h"

struct DibPixels {
  int m_nStride = 0;  // bytes per row
  BYTE* m_pBits = nullptr;
};

class CDibSection {
 public:
  // Null (after a warning trace) when the display depth is unknown or the section or its DC
  // cannot be made.
  static CDibSection* Create(HDC hdc, int width, int height);
  ~CDibSection();
  CDibSection(const CDibSection&) = delete;
  CDibSection& operator=(const CDibSection&) = delete;

  // Paints the rectangle (clipped to the bitmap) in the colour; with checkerboard, pixels whose
  // x + y is even are white instead. Does nothing on a section that is not 16 bits deep.
  void FillRect(const RECT& rect, COLORREF colour, bool checkerboard);
  // Every pixel white; the whole bitmap becomes dirty.
  void Clear();

  HDC GetDC() const { return m_hDC; }
  HBITMAP GetBitmap() const { return m_hBitmap; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetBitsPerPixel() const { return m_nBitsPerPixel; }
  const RECT& GetDirtyRect() const { return m_dirty; }
  void ResetDirtyRect() { SetRectEmpty(&m_dirty); }
  const RECT& GetFullRect() const { return m_full; }
  const DibPixels& GetPixels() const { return m_pixels; }

  static WORD ToPixel(COLORREF colour);

 private:
  CDibSection(int width, int height) : m_nWidth(width), m_nHeight(height), m_full{0, 0, width, height} {}
  bool Initialise(HDC hdc);

  HDC m_hDC = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HGDIOBJ m_hPrevious = nullptr;
  int m_nWidth;
  int m_nHeight;
  int m_nBitsPerPixel = 0;
  RECT m_dirty{0, 0, 0, 0};
  RECT m_full;
  DibPixels m_pixels;
};

// A plain memory bitmap compatible with a DC, cleared to white.
class MemoryBitmap {
 public:
  // False when the bitmap or its DC cannot be made; the object then holds nothing.
  bool Create(HDC hdc, int width, int height);
  // Fills the whole bitmap white.
  void Clear();
  ~MemoryBitmap();

  HDC GetDC() const { return m_hDC; }
  HBITMAP GetBitmap() const { return m_hBitmap; }

 private:
  void Destroy();

  HBITMAP m_hBitmap = nullptr;
  HDC m_hDC = nullptr;
  HGDIOBJ m_hPrevious = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
};
