/*
 * Holds an area as a set of rectangles in one pixman_region32_t and does set arithmetic on it in
 * place. Every constructor leaves m_region initialised and the destructor finishes it, so moves
 * swap contents and the source stays usable. The RECT overloads build a temporary region and pass
 * it to the region versions.
 */
#pragma once
// A value-type region over pixman, for the window manager's visible and update regions.

#include <pixman.h>

#include <utility>

#include "host/gdi/GdiTypes.h"

namespace host {

class CPixmanRegion {
 public:
  CPixmanRegion() { pixman_region32_init(&m_region); }
  explicit CPixmanRegion(const RECT& rect) {
    // An empty or inverted rectangle, such as {5, 5, 5, 9}, becomes the empty region. Without the
    // test, a negative width cast to unsigned would turn into a huge one.
    if (rect.right > rect.left && rect.bottom > rect.top)
      pixman_region32_init_rect(&m_region, rect.left, rect.top, static_cast<unsigned>(rect.right - rect.left),
                                static_cast<unsigned>(rect.bottom - rect.top));
    else
      pixman_region32_init(&m_region);
  }
  CPixmanRegion(const CPixmanRegion& other) {
    // The copy writes into an existing region, so this one must be initialised first.
    pixman_region32_init(&m_region);
    pixman_region32_copy(&m_region, &other.m_region);
  }
  CPixmanRegion& operator=(const CPixmanRegion& other) {
    if (this != &other) pixman_region32_copy(&m_region, &other.m_region);
    return *this;
  }
  CPixmanRegion(CPixmanRegion&& other) noexcept : CPixmanRegion() { std::swap(m_region, other.m_region); }
  CPixmanRegion& operator=(CPixmanRegion&& other) noexcept {
    std::swap(m_region, other.m_region);
    return *this;
  }
  ~CPixmanRegion() { pixman_region32_fini(&m_region); }

  bool IsEmpty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&m_region)); }
  void Clear() { pixman_region32_clear(&m_region); }
  void Union(const CPixmanRegion& other) { pixman_region32_union(&m_region, &m_region, &other.m_region); }
  void Union(const RECT& rect) { Union(CPixmanRegion(rect)); }
  void Intersect(const CPixmanRegion& other) { pixman_region32_intersect(&m_region, &m_region, &other.m_region); }
  void Intersect(const RECT& rect) { Intersect(CPixmanRegion(rect)); }
  void Subtract(const CPixmanRegion& other) { pixman_region32_subtract(&m_region, &m_region, &other.m_region); }
  void Subtract(const RECT& rect) { Subtract(CPixmanRegion(rect)); }
  void Offset(int dx, int dy) { pixman_region32_translate(&m_region, dx, dy); }
  bool Contains(int x, int y) const {
    return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&m_region), x, y, nullptr);
  }
  bool Overlaps(const RECT& rect) const {
    // Right and bottom edges are exclusive, so rectangles that only touch, such as {0, 0, 10, 10}
    // and {10, 0, 20, 10}, do not overlap.
    CPixmanRegion r(rect);
    r.Intersect(*this);
    return !r.IsEmpty();
  }
  bool Equals(const CPixmanRegion& other) const {
    return pixman_region32_equal(const_cast<pixman_region32_t*>(&m_region),
                                 const_cast<pixman_region32_t*>(&other.m_region));
  }
  // The bounding box may hold points outside the region: {0, 0, 10, 10} with {50, 20, 60, 30}
  // gives {0, 0, 60, 30}.
  RECT Box() const {
    if (IsEmpty()) return RECT{0, 0, 0, 0};
    const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&m_region));
    return RECT{b->x1, b->y1, b->x2, b->y2};
  }
  // Windows' region kinds: NULLREGION (1), SIMPLEREGION (2), COMPLEXREGION (3).
  int Kind() const {
    int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&m_region));
    return n == 0 ? 1 : n == 1 ? 2 : 3;
  }

  pixman_region32_t* Get() { return &m_region; }
  const pixman_region32_t* Get() const { return &m_region; }

 private:
  pixman_region32_t m_region;
};

}  // namespace host
