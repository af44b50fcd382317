/*
 * Hands out GDI brushes for colours and keeps the solid ones for reuse. PrepareDC sets the text
 * colour where needed and leaves the rest to GetBrush, which tries the pattern brush, the stock
 * brushes, the cached entries and then a new brush, in that order. Methods ending in Locked do not
 * lock the mutex themselves, as their callers may hold it and it cannot be locked twice by one
 * thread.
 */
#include "Kelvor/runscreen/LegendBrushCache.h"

#include "host/mfc/DC.h"

CLegendBrushCache::~CLegendBrushCache() {
  // No lock is taken here: by now no other thread may be using the cache.
  EmptyLocked();
  if (m_hPatternBrush) DeleteObject(m_hPatternBrush);
  if (m_hPatternBitmap) DeleteObject(m_hPatternBitmap);
}

CLegendBrushCache::CBrush::~CBrush() {
  if (m_bOwned) DeleteObject(m_hBrush);
}

CLegendBrushCache::CBrush CLegendBrushCache::GetBrush(COLORREF colour) {
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  std::lock_guard<std::mutex> guard(m_mutex);
  if (colour & kHatched) return {GetPatternBrushLocked(), false};
  if (colour == 0x000000) return {static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), false};
  if (colour == 0xFFFFFF) return {white, false};
  for (size_t i = 0; i < m_nCount; ++i) {
    if (m_aEntries[i].m_colour == colour) return {m_aEntries[i].m_hBrush, false};
  }
  HBRUSH brush = CreateSolidBrush(colour);
  // A failed creation answers white and stores nothing, so the next request for the colour tries
  // again.
  if (!brush) return {white, false};
  if (m_nCount == kCapacity) return {brush, true};
  m_aEntries[m_nCount++] = {colour, brush};
  return {brush, false};
}

CLegendBrushCache::CBrush CLegendBrushCache::PrepareDC(CDC& dc, COLORREF colour) {
  // The hatch bit is masked off, being no part of the colour. The DC keeps this text colour
  // afterwards.
  if (colour & kHatched) dc.SetTextColor(colour & 0xFFFFFF);
  return GetBrush(colour);
}

void CLegendBrushCache::Empty() {
  std::lock_guard<std::mutex> guard(m_mutex);
  EmptyLocked();
}

size_t CLegendBrushCache::GetCount() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_nCount;
}

void CLegendBrushCache::EmptyLocked() {
  for (size_t i = 0; i < m_nCount; ++i) DeleteObject(m_aEntries[i].m_hBrush);
  m_nCount = 0;
}

HBRUSH CLegendBrushCache::GetPatternBrushLocked() {
  if (m_hPatternBrush) return m_hPatternBrush;
  // Monochrome rows are padded to 2 bytes.
  static constexpr BYTE kRows[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
  m_hPatternBitmap = CreateBitmap(8, 8, 1, 1, kRows);
  if (m_hPatternBitmap) m_hPatternBrush = CreatePatternBrush(m_hPatternBitmap);
  return m_hPatternBrush ? m_hPatternBrush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

CLegendBrushCache& GetLegendBrushCache() {
  // Never destroyed: display threads may still paint a legend while the process exits; the
  // process's end frees the brushes.
  static CLegendBrushCache* cache = new CLegendBrushCache;
  return *cache;
}
