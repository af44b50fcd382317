#include "host/gdi/Region.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/gdi/DcModes.h"
#include "host/gdi/RegionObject.h"
#include "host/win/WinError.h"

namespace host {

std::shared_ptr<CRegionObject> LookupRegion(HRGN hrgn) {
  return LookupGdiAs<CRegionObject>(hrgn, EGdiKind::Region);
}

int RegionComplexity(const pixman_region32_t* region) {
  int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(region));
  if (n == 0) return NULLREGION;
  return n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool SnapshotRegion(HRGN hrgn, pixman_region32_t* out) {
  auto region = LookupRegion(hrgn);
  if (!region) return false;
  std::lock_guard<std::mutex> guard(region->m_lock);
  pixman_region32_copy(out, &region->m_region);
  return true;
}

namespace {

void SetRegionRect(pixman_region32_t* region, int left, int top, int right, int bottom) {
  // Windows orders the corners itself.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  pixman_region32_fini(region);
  if (right > left && bottom > top)
    pixman_region32_init_rect(region, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top));
  else
    pixman_region32_init(region);
}

}  // namespace

HRGN CreateRegionFromPixman(const pixman_region32_t* source) {
  auto region = std::make_shared<CRegionObject>();
  if (source) pixman_region32_copy(&region->m_region, const_cast<pixman_region32_t*>(source));
  return static_cast<HRGN>(RegisterGdiObject(region));
}

bool CopyRegionToPixman(HRGN hrgn, pixman_region32_t* out) { return out && SnapshotRegion(hrgn, out); }

std::vector<RECT> GetRegionRects(HRGN hrgn) {
  std::vector<RECT> rects;
  auto region = LookupRegion(hrgn);
  if (!region) return rects;
  std::lock_guard<std::mutex> guard(region->m_lock);
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&region->m_region, &n);
  rects.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rects.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return rects;
}

}  // namespace host

using host::CRegionObject;
using host::LookupRegion;

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  auto region = std::make_shared<CRegionObject>();
  host::SetRegionRect(&region->m_region, x1, y1, x2, y2);
  return static_cast<HRGN>(host::RegisterGdiObject(region));
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  if (!pptl || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int top = pptl[0].y, bottom = pptl[0].y;
  for (int i = 1; i < cPoint; ++i) {
    top = std::min<int>(top, pptl[i].y);
    bottom = std::max<int>(bottom, pptl[i].y);
  }
  // Scan each pixel row at its centre: a pixel is inside when its centre is, by the fill rule.
  std::vector<pixman_box32_t> boxes;
  std::vector<std::pair<double, int>> crossings;  // x, edge direction
  for (int y = top; y < bottom; ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    for (int i = 0; i < cPoint; ++i) {
      const POINT& a = pptl[i];
      const POINT& b = pptl[(i + 1) % cPoint];
      if ((a.y <= cy) == (b.y <= cy)) continue;
      crossings.emplace_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y), b.y > a.y ? 1 : -1);
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      const bool inside = iMode == ALTERNATE ? i % 2 == 0 : winding != 0;
      if (!inside) continue;
      // Pixels whose centre x + 0.5 lies in [from, to).
      const int x1 = static_cast<int>(std::ceil(crossings[i].first - 0.5));
      const int x2 = static_cast<int>(std::ceil(crossings[i + 1].first - 0.5));
      if (x2 > x1) boxes.push_back(pixman_box32_t{x1, y, x2, y + 1});
    }
  }
  auto region = std::make_shared<CRegionObject>();
  pixman_region32_fini(&region->m_region);
  if (!pixman_region32_init_rects(&region->m_region, boxes.data(), static_cast<int>(boxes.size()))) {
    pixman_region32_init(&region->m_region);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HRGN>(host::RegisterGdiObject(region));
}

HRGN CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  if (iMode < RGN_AND || iMode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  auto dst = LookupRegion(hrgnDst);
  if (!dst) return ERROR;
  // Snapshots first, so that a source that is also the destination, or a region another thread
  // changes, cannot deadlock or tear.
  pixman_region32_t a, b, result;
  pixman_region32_init(&a);
  pixman_region32_init(&b);
  pixman_region32_init(&result);
  bool ok = host::SnapshotRegion(hrgnSrc1, &a) && (iMode == RGN_COPY || host::SnapshotRegion(hrgnSrc2, &b));
  if (ok) {
    switch (iMode) {
      case RGN_AND:
        pixman_region32_intersect(&result, &a, &b);
        break;
      case RGN_OR:
        pixman_region32_union(&result, &a, &b);
        break;
      case RGN_DIFF:
        pixman_region32_subtract(&result, &a, &b);
        break;
      case RGN_XOR: {
        pixman_region32_t ab, ba;
        pixman_region32_init(&ab);
        pixman_region32_init(&ba);
        pixman_region32_subtract(&ab, &a, &b);
        pixman_region32_subtract(&ba, &b, &a);
        pixman_region32_union(&result, &ab, &ba);
        pixman_region32_fini(&ab);
        pixman_region32_fini(&ba);
        break;
      }
      case RGN_COPY:
        pixman_region32_copy(&result, &a);
        break;
    }
  }
  int complexity = ERROR;
  if (ok) {
    std::lock_guard<std::mutex> guard(dst->m_lock);
    pixman_region32_copy(&dst->m_region, &result);
    complexity = host::RegionComplexity(&dst->m_region);
  }
  pixman_region32_fini(&a);
  pixman_region32_fini(&b);
  pixman_region32_fini(&result);
  return complexity;
}

int OffsetRgn(HRGN hrgn, int x, int y) {
  auto region = LookupRegion(hrgn);
  if (!region) return ERROR;
  std::lock_guard<std::mutex> guard(region->m_lock);
  pixman_region32_translate(&region->m_region, x, y);
  return host::RegionComplexity(&region->m_region);
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
  auto region = LookupRegion(hrgn);
  if (!region) return FALSE;
  std::lock_guard<std::mutex> guard(region->m_lock);
  return pixman_region32_contains_point(&region->m_region, x, y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect) {
  auto region = LookupRegion(hrgn);
  if (!region || !lprect) return FALSE;
  RECT r = *lprect;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (r.left == r.right || r.top == r.bottom) return FALSE;
  pixman_box32_t box{r.left, r.top, r.right, r.bottom};
  std::lock_guard<std::mutex> guard(region->m_lock);
  return pixman_region32_contains_rectangle(&region->m_region, &box) != PIXMAN_REGION_OUT ? TRUE : FALSE;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto region = LookupRegion(hrgn);
  if (!region || !lprc) return ERROR;
  std::lock_guard<std::mutex> guard(region->m_lock);
  int complexity = host::RegionComplexity(&region->m_region);
  if (complexity == NULLREGION) {
    *lprc = RECT{0, 0, 0, 0};
  } else {
    const pixman_box32_t* box = pixman_region32_extents(&region->m_region);
    *lprc = RECT{box->x1, box->y1, box->x2, box->y2};
  }
  return complexity;
}

BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  pixman_region32_t a, b;
  pixman_region32_init(&a);
  pixman_region32_init(&b);
  BOOL result = ERROR;
  if (host::SnapshotRegion(hrgn1, &a) && host::SnapshotRegion(hrgn2, &b))
    result = pixman_region32_equal(&a, &b) ? TRUE : FALSE;
  pixman_region32_fini(&a);
  pixman_region32_fini(&b);
  return result;
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto region = LookupRegion(hrgn);
  if (!region) return FALSE;
  std::lock_guard<std::mutex> guard(region->m_lock);
  host::SetRegionRect(&region->m_region, left, top, right, bottom);
  return TRUE;
}
