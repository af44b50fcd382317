// Block transfers: BitBlt, StretchBlt, PatBlt and TransparentBlt with ternary raster operations.

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/gdi/DcObject.h"
#include "host/gdi/DeviceContext.h"
#include "host/win/WinError.h"

namespace host {
namespace {

bool UsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x00330000) != 0; }
bool UsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x000F0000) != 0; }

// The ternary operation: bit (p << 2 | s << 1 | d) of the operation's index byte is the result.
inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0xCC: return s;
    case 0xEE: return s | d;
    case 0x88: return s & d;
    case 0x66: return s ^ d;
    case 0x55: return ~d & 0xFFFFFF;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0x33: return ~s & 0xFFFFFF;
    case 0xC0: return p & s;
    case 0x5A: return p ^ d;
    case 0xBB: return (~s | d) & 0xFFFFFF;
    case 0x44: return s & ~d & 0xFFFFFF;
    case 0x11: return ~(s | d) & 0xFFFFFF;
    case 0xAA: return d;
    default: break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

// Copies count pixels without their top byte, eight at a time through a local block so that the
// compiler can use vector moves (the rows may lie in one buffer, as far as it can tell).
void CopyColourBits(const uint32_t* from, uint32_t* to, int count) {
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    uint32_t block[8];
    std::memcpy(block, from + x, sizeof block);
    for (uint32_t& p : block) p &= 0xFFFFFF;
    std::memcpy(to + x, block, sizeof block);
  }
  for (; x < count; ++x) to[x] = from[x] & 0xFFFFFF;
}

struct CSourceCopy {
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<uint32_t> m_pixels;
  std::vector<uint8_t> m_valid;  // 0 where the source rectangle left its surface
  bool m_bAllValid = false;
};

// Copies the source rectangle (surface coordinates) out of its surface, so that a blit within
// one surface reads what was there before it started.
void CopySource(CDrawScope& src, const RECT& r, CSourceCopy* out) {
  out->m_nWidth = r.right - r.left;
  out->m_nHeight = r.bottom - r.top;
  out->m_pixels.assign(static_cast<size_t>(out->m_nWidth) * out->m_nHeight, 0);
  out->m_valid.assign(out->m_pixels.size(), 0);
  RECT inside{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, src.Width()),
              std::min<LONG>(r.bottom, src.Height())};
  if (IsRectEmpty(&inside)) return;
  out->m_bAllValid = EqualRect(&inside, &r);
  src.Read(inside);
  src.BeginPixels();
  for (int y = inside.top; y < inside.bottom; ++y) {
    const uint32_t* row = src.Row(y);
    size_t base = static_cast<size_t>(y - r.top) * out->m_nWidth;
    for (int x = inside.left; x < inside.right; ++x) {
      out->m_pixels[base + static_cast<size_t>(x - r.left)] = row[x] & 0xFFFFFF;
      out->m_valid[base + static_cast<size_t>(x - r.left)] = 1;
    }
  }
}

// xd..: destination (logical), xs..: source (logical). key: a source colour to leave out, or -1.
BOOL Transfer(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop,
              int64_t key) {
  auto destDc = LookupDc(hdcDest);
  if (!destDc) return FALSE;
  bool needSource = UsesSource(rop) || key >= 0;
  bool needPattern = UsesPattern(rop);
  if (needSource && !LookupDc(hdcSrc)) return FALSE;
  if (wd == 0 || hd == 0) return TRUE;
  bool flipX = false, flipY = false;
  if (wd < 0) {
    xd += wd;
    wd = -wd;
    flipX = !flipX;
  }
  if (hd < 0) {
    yd += hd;
    hd = -hd;
    flipY = !flipY;
  }
  if (needSource) {
    if (ws == 0 || hs == 0) return TRUE;
    if (ws < 0) {
      xs += ws;
      ws = -ws;
      flipX = !flipX;
    }
    if (hs < 0) {
      ys += hs;
      hs = -hs;
      flipY = !flipY;
    }
  }

  CDrawScope dest(hdcDest);
  if (!dest.IsValid()) return TRUE;
  CSourceCopy source;
  bool srcMono = false;
  COLORREF srcBk = 0;
  bool destMono = dest.IsMono();
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  if (needSource) {
    // The source's locks are taken after the destination's: a screen-to-screen copy just takes
    // the recursive screen lock again.
    CDrawScope src(hdcSrc, true);
    if (!src.IsValid()) return TRUE;
    RECT sr{xs + src.Dc().OffsetX(), ys + src.Dc().OffsetY(), 0, 0};
    sr.right = sr.left + ws;
    sr.bottom = sr.top + hs;
    srcMono = src.IsMono();
    srcBk = src.State().m_bkColour;
    // A plain same-size copy from another surface, wholly inside it: rows go straight across
    // without an intermediate copy (there is no overlap to guard against).
    RECT srcBounds{0, 0, src.Width(), src.Height()};
    RECT inside;
    if (code == 0xCC && key < 0 && !flipX && !flipY && ws == wd && hs == hd && srcMono == destMono &&
        src.Surface() != dest.Surface() && IntersectRect(&inside, &sr, &srcBounds) && EqualRect(&inside, &sr)) {
      RECT dr{xd + dest.Dc().OffsetX(), yd + dest.Dc().OffsetY(), 0, 0};
      dr.right = dr.left + wd;
      dr.bottom = dr.top + hd;
      RECT touched = dest.Touch(dr);
      if (IsRectEmpty(&touched)) return TRUE;
      src.Read(sr);
      src.BeginPixels();
      dest.BeginPixels();
      int n = 0;
      const pixman_box32_t* boxes = dest.ClipBoxes(&n);
      for (int b = 0; b < n; ++b) {
        int x1 = std::max<int>(boxes[b].x1, touched.left), x2 = std::min<int>(boxes[b].x2, touched.right);
        int y1 = std::max<int>(boxes[b].y1, touched.top), y2 = std::min<int>(boxes[b].y2, touched.bottom);
        if (x1 >= x2 || y1 >= y2) continue;  // a clip box beside the rectangle
        int sx = x1 - dr.left + sr.left;
        for (int y = y1; y < y2; ++y) {
          const uint32_t* from = src.Row(y - dr.top + sr.top) + sx;
          uint32_t* to = dest.Row(y) + x1;
          CopyColourBits(from, to, x2 - x1);
        }
      }
      dest.EndPixels(touched);
      return TRUE;
    }
    CopySource(src, sr, &source);
  }
  uint32_t monoZero = TargetPixel(dest, dest.State().m_textColour);
  uint32_t monoOne = TargetPixel(dest, dest.State().m_bkColour);
  uint32_t srcBkPixel = ColourToPixel(srcBk);
  uint32_t keyPixel = key >= 0 ? ColourToPixel(static_cast<COLORREF>(key)) : 0;
  std::shared_ptr<CBrushObject> brush = dest.State().m_brush;
  uint32_t bkPixel = TargetPixel(dest, dest.State().m_bkColour);

  RECT dr{xd + dest.Dc().OffsetX(), yd + dest.Dc().OffsetY(), 0, 0};
  dr.right = dr.left + wd;
  dr.bottom = dr.top + hd;
  RECT touched = dest.Touch(dr);
  if (IsRectEmpty(&touched)) return TRUE;
  dest.BeginPixels();
  int n = 0;
  const pixman_box32_t* boxes = dest.ClipBoxes(&n);
  // A plain copy at the same size: whole rows at a time.
  bool plainCopy = needSource && code == 0xCC && key < 0 && !flipX && !flipY && ws == wd && hs == hd &&
                   source.m_bAllValid && srcMono == destMono;
  for (int b = 0; b < n; ++b) {
    int x1 = std::max<int>(boxes[b].x1, touched.left), x2 = std::min<int>(boxes[b].x2, touched.right);
    int y1 = std::max<int>(boxes[b].y1, touched.top), y2 = std::min<int>(boxes[b].y2, touched.bottom);
    if (x1 >= x2 || y1 >= y2) continue;  // a clip box beside the rectangle
    if (plainCopy) {
      for (int y = y1; y < y2; ++y)
        std::memcpy(dest.Row(y) + x1,
                    &source.m_pixels[static_cast<size_t>(y - dr.top) * source.m_nWidth + static_cast<size_t>(x1 - dr.left)],
                    static_cast<size_t>(x2 - x1) * 4);
      continue;
    }
    for (int y = y1; y < y2; ++y) {
      uint32_t* row = dest.Row(y);
      int dy = y - dr.top;
      if (flipY) dy = hd - 1 - dy;
      int sy = needSource ? static_cast<int>((static_cast<int64_t>(dy) * hs * 2 + hs) / (2 * static_cast<int64_t>(hd))) : 0;
      for (int x = x1; x < x2; ++x) {
        uint32_t s = 0;
        if (needSource) {
          int dx = x - dr.left;
          if (flipX) dx = wd - 1 - dx;
          int sx = static_cast<int>((static_cast<int64_t>(dx) * ws * 2 + ws) / (2 * static_cast<int64_t>(wd)));
          size_t index = static_cast<size_t>(sy) * source.m_nWidth + static_cast<size_t>(sx);
          if (!source.m_valid[index]) continue;
          s = source.m_pixels[index];
          if (key >= 0 && s == keyPixel) continue;
          if (srcMono && !destMono) s = s ? monoOne : monoZero;
          else if (!srcMono && destMono) s = s == srcBkPixel ? 0xFFFFFF : 0;
        }
        uint32_t p = 0;
        if (needPattern && brush) {
          p = BrushPixelAt(dest, *brush, x, y);
          if (p == 0xFFFFFFFF) p = bkPixel;
        }
        row[x] = Rop3(code, p, s, row[x] & 0xFFFFFF);
      }
    }
  }
  dest.EndPixels(touched);
  return TRUE;
}

}  // namespace
}  // namespace host

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return host::Transfer(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, -1);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  return host::Transfer(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, -1);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (host::UsesSource(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return host::Transfer(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop, -1);
}

BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                    int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return host::Transfer(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc,
                        SRCCOPY, crTransparent & 0xFFFFFF);
}
