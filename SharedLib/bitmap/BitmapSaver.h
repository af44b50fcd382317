#pragma once
// Copies a rectangle of a window's client area into an 8-bit palettised device-independent
// bitmap whose palette holds the (up to) 256 most frequent colours of the capture, most frequent
// first; a picture of more colours loses only its rarest ones, which map to their nearest
// palette entry. The screen snapshot's GIF writer encodes the result.
//
// The focus helpers make the keyboard focus visible in the picture: a frame around the focused
// list item, the caret hidden; afterwards the caret back and the focused window repainted.

#include "host/gdi/Gdi.h"
#include "host/user/WinUser.h"

class CQM_BitmapSaver {
 public:
  // A width of 0 reaches the right edge of the screen, a height of 0 its bottom edge. A null
  // source is the whole screen.
  CQM_BitmapSaver(HWND source, int left, int top, int width, int height);
  virtual ~CQM_BitmapSaver();
  CQM_BitmapSaver(const CQM_BitmapSaver&) = delete;
  CQM_BitmapSaver& operator=(const CQM_BitmapSaver&) = delete;

  // False, with an information line in the log, when a step fails.
  bool Capture();

  static void ShowFocusForSnapshot();
  static void RestoreFocusAfterSnapshot();

  // Bytes of one row of a device-independent bitmap.
  static int RowSize(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  // After a successful capture: bottom-up rows of RowSize(width, 8) bytes, a palette of 256.
  const BITMAPINFOHEADER& GetHeader() const { return m_info.m_header; }
  const RGBQUAD* GetPalette() const { return m_info.m_aPalette; }
  const BYTE* GetPixels() const { return m_pBits8; }
  // The number of distinct colours the last capture counted.
  size_t GetColourCount() const { return m_nColourCount; }

 protected:
  int m_nWidth;
  int m_nHeight;
  int m_nLeft;
  int m_nTop;
  HWND m_hSource;
  HDC m_hSourceDC = nullptr;
  HDC m_hMemoryDC = nullptr;
  HBITMAP m_hBitmap = nullptr;  // 24-bit until the capture, then 8-bit
  BYTE* m_pBits24 = nullptr;
  BYTE* m_pBits8 = nullptr;
  struct {
    BITMAPINFOHEADER m_header;
    RGBQUAD m_aPalette[256];
  } m_info{};
  size_t m_nColourCount = 0;
};
