/*
 * Decides whether a world rectangle can join the integer space. Fit grows copies of the source's
 * rectangle and the union and stores them, with the new space, only after the last check, so a
 * refusal leaves all three as they were.
 */
#include "Kavren/guidance/IntegerSpaceFitter.h"

#include <cmath>

#include "SharedLib/numeric/Extent.h"

namespace {

bool IsEmpty(const CWorldRect& rect) { return rect.m_dMinX == 1e308 || rect.m_dMaxX == 1e308; }

void Grow(CWorldRect& target, const CWorldRect& rect) {
  if (IsEmpty(rect)) return;
  // Copied whole, since fmax against a side of 1e308 would keep 1e308.
  if (IsEmpty(target)) {
    target = rect;
    return;
  }
  target = CWorldRect(std::fmin(target.m_dMinX, rect.m_dMinX), std::fmin(target.m_dMinY, rect.m_dMinY),
                      std::fmax(target.m_dMaxX, rect.m_dMaxX), std::fmax(target.m_dMaxY, rect.m_dMaxY));
}

}  // namespace

bool CIntegerSpaceFitter::Fit(int source, const CWorldRect& rect) {
  if (source < 0 || source >= eSourceCount || IsEmpty(rect)) return false;
  if (m_space.ContainsWorldRect(rect)) return true;
  CWorldRect grownSource = m_aSources[source];
  Grow(grownSource, rect);
  CWorldRect grownUnion = m_union;
  Grow(grownUnion, rect);
  // Origins are whole world units; one beyond the limits of a 32-bit origin cannot be made.
  const double originX = std::floor(grownUnion.m_dMinX);
  const double originY = std::floor(grownUnion.m_dMinY);
  // Negated so that a NaN origin, which fails both comparisons, is refused as well; 2e9 also keeps
  // the casts below within int32_t.
  if (!(std::fabs(originX) < 2e9 && std::fabs(originY) < 2e9)) return false;
  const CIntegerSpace candidate(static_cast<int32_t>(originX), static_cast<int32_t>(originY));
  if (!candidate.ContainsWorldRect(grownUnion)) return false;
  m_aSources[source] = grownSource;
  m_union = grownUnion;
  m_space = candidate;
  return true;
}

void CIntegerSpaceFitter::Clear(int source) {
  if (source < 0 || source >= eSourceCount) return;
  m_aSources[source].MakeEmpty();
  RecomputeUnion();
}

void CIntegerSpaceFitter::RecomputeUnion() {
  m_union.MakeEmpty();
  for (const CWorldRect& rect : m_aSources) Grow(m_union, rect);
}
