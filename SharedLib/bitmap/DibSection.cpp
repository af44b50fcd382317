#include "SharedLib/bitmap/DibSection.h"

#include <cstring>
#include <new>

#include "SharedLib/trace/Trace.h"
#include "host/win/WinError.h"

namespace {

TraceHandle DefaultTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

}  // namespace

WORD CDibSection::ToPixel(COLORREF colour) {
  return static_cast<WORD>(((GetRValue(colour) >> 3) << 10) | ((GetGValue(colour) >> 3) << 5) |
                           (GetBValue(colour) >> 3));
}

CDibSection* CDibSection::Create(HDC hdc, int width, int height) {
  CDibSection* section = width > 0 && height > 0 ? new (std::nothrow) CDibSection(width, height) : nullptr;
  if (section && !section->Initialise(hdc)) {
    delete section;
    section = nullptr;
  }
  if (!section) WriteTraceIfEnabled(DefaultTrace(eTraceWarning), "CDibSection::Create() Failed");
  return section;
}

bool CDibSection::Initialise(HDC hdc) {
  m_nBitsPerPixel = GetDeviceCaps(hdc, BITSPIXEL);
  if (m_nBitsPerPixel <= 0) return false;
  if (m_nBitsPerPixel > 16) m_nBitsPerPixel = 16;
  const int64_t stride = ((static_cast<int64_t>(m_nWidth) * m_nBitsPerPixel + 31) / 32) * 4;
  if (stride * m_nHeight > 0x7FFFFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    WriteTraceIfEnabled(DefaultTrace(eTraceError),
                        "CDibSection: Failed to create DIB section. (%d x %d x %d) ErrorCode = %d", m_nWidth, m_nHeight,
                        m_nBitsPerPixel, static_cast<int>(GetLastError()));
    return false;
  }
  m_pixels.m_nStride = static_cast<int>(stride);
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER),
                          m_nWidth,
                          m_nHeight,
                          1,
                          static_cast<WORD>(m_nBitsPerPixel),
                          BI_RGB,
                          static_cast<DWORD>(m_nHeight) * static_cast<DWORD>(m_pixels.m_nStride),
                          0,
                          0,
                          0,
                          0};
  void* bits = nullptr;
  m_hBitmap = CreateDIBSection(hdc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!m_hBitmap) {
    WriteTraceIfEnabled(DefaultTrace(eTraceError),
                        "CDibSection: Failed to create DIB section. (%d x %d x %d) ErrorCode = %d", m_nWidth, m_nHeight,
                        m_nBitsPerPixel, static_cast<int>(GetLastError()));
    return false;
  }
  m_pixels.m_pBits = static_cast<BYTE*>(bits);
  m_hDC = CreateCompatibleDC(hdc);
  if (!m_hDC) return false;
  m_hPrevious = SelectObject(m_hDC, m_hBitmap);
  return true;
}

CDibSection::~CDibSection() {
  if (m_hDC) {
    if (m_hPrevious) SelectObject(m_hDC, m_hPrevious);
    DeleteDC(m_hDC);
  }
  if (m_hBitmap) DeleteObject(m_hBitmap);
}

void CDibSection::FillRect(const RECT& rect, COLORREF colour, bool checkerboard) {
  if (!m_pixels.m_pBits || m_nBitsPerPixel != 16) return;
  // Only the part inside the bitmap is painted: a rectangle reaching past it must not write past
  // the pixel buffer.
  RECT area;
  if (!IntersectRect(&area, &rect, &m_full)) return;
  UnionRect(&m_dirty, &m_dirty, &area);
  const WORD pixel = ToPixel(colour);
  for (LONG y = area.top; y < area.bottom; ++y) {
    BYTE* row = m_pixels.m_pBits + static_cast<size_t>(m_nHeight - 1 - y) * static_cast<size_t>(m_pixels.m_nStride);
    for (LONG x = area.left; x < area.right; ++x) {
      const WORD value = checkerboard && ((x + y) & 1) == 0 ? 0xFFFF : pixel;
      std::memcpy(row + 2 * x, &value, sizeof value);
    }
  }
}

void CDibSection::Clear() {
  if (!m_pixels.m_pBits) return;
  std::memset(m_pixels.m_pBits, 0xFF, static_cast<size_t>(m_nHeight) * static_cast<size_t>(m_pixels.m_nStride));
  m_dirty = m_full;
}

// ---- MemoryBitmap

bool MemoryBitmap::Create(HDC hdc, int width, int height) {
  Destroy();
  m_hBitmap = CreateCompatibleBitmap(hdc, width, height);
  m_hDC = m_hBitmap ? CreateCompatibleDC(hdc) : nullptr;
  if (!m_hDC) {
    Destroy();
    return false;
  }
  m_hPrevious = SelectObject(m_hDC, m_hBitmap);
  m_nWidth = width;
  m_nHeight = height;
  Clear();
  return true;
}

void MemoryBitmap::Clear() {
  if (m_hDC) PatBlt(m_hDC, 0, 0, m_nWidth, m_nHeight, WHITENESS);
}

void MemoryBitmap::Destroy() {
  if (m_hDC) {
    if (m_hPrevious) SelectObject(m_hDC, m_hPrevious);
    DeleteDC(m_hDC);
  }
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hDC = nullptr;
  m_hBitmap = nullptr;
  m_hPrevious = nullptr;
}

MemoryBitmap::~MemoryBitmap() { Destroy(); }
