#pragma once
// The brushes that legends paint their colour bands with (the coverage legend of the plan view
// and the compaction legend of the operator preferences): one cache per program, of up to 100
// solid brushes made on first use and kept until the cache is emptied (when a legend is made and
// when the colour scales reload) or destroyed. Colours are 0x00BBGGRR values; black and white
// answer the stock brushes. A colour with the top bit set is hatched: it answers the one 8 by 8
// checkerboard pattern brush (rows alternately 0x55 and 0xAA), which shows the colour's low 24
// bits where the DC's text colour is that colour (PrepareDC sets it) and the background colour
// elsewhere.
//
// A colour beyond the hundredth gets a brush of its own for that draw only, deleted when the
// answer goes, so that a band always shows its colour and the cache never grows or drops a brush
// that a DC may still hold. Cached brushes stay valid until Empty; the cache is locked, since
// legends draw on the plan view's display thread and on the UI thread.

#include <cstddef>
#include <mutex>

#include "host/gdi/GdiObject.h"
#include "host/win/WinTypes.h"

class CDC;

class CLegendBrushCache {
 public:
  static constexpr size_t kCapacity = 100;
  static constexpr COLORREF kHatched = 0x80000000;

  // A brush for one draw: cached ones are only lent, a brush made beyond the cache's room is
  // deleted with its answer (after the caller has selected another brush).
  class CBrush {
   public:
    CBrush(HBRUSH brush, bool owned) : m_hBrush(brush), m_bOwned(owned) {}
    CBrush(CBrush&& other) noexcept : m_hBrush(other.m_hBrush), m_bOwned(other.m_bOwned) { other.m_bOwned = false; }
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;
    CBrush& operator=(CBrush&&) = delete;
    ~CBrush();
    operator HBRUSH() const { return m_hBrush; }
    bool IsTemporary() const { return m_bOwned; }

   private:
    HBRUSH m_hBrush;
    bool m_bOwned;
  };

  CLegendBrushCache() = default;
  // Deletes every cached brush, then the pattern brush and its bitmap.
  ~CLegendBrushCache();
  CLegendBrushCache(const CLegendBrushCache&) = delete;
  CLegendBrushCache& operator=(const CLegendBrushCache&) = delete;

  CBrush GetBrush(COLORREF colour);
  // The brush for the colour, with the DC's text colour set for a hatched one.
  CBrush PrepareDC(CDC& dc, COLORREF colour);
  void Empty();
  // Solid brushes held.
  size_t GetCount() const;

 private:
  struct CEntry {
    COLORREF m_colour = 0;
    HBRUSH m_hBrush = nullptr;
  };
  void EmptyLocked();
  HBRUSH GetPatternBrushLocked();

  mutable std::mutex m_mutex;
  CEntry m_aEntries[kCapacity];
  size_t m_nCount = 0;
  HBITMAP m_hPatternBitmap = nullptr;
  HBRUSH m_hPatternBrush = nullptr;
};

// The program's cache.
CLegendBrushCache& GetLegendBrushCache();
