#pragma once
// Keeps one integer drawing space large enough for several sources of world rectangles (the
// design's linework, the root-folder linework, the machine position). A rectangle the space
// already covers changes nothing; otherwise the source's rectangle and the union grow by it and a
// space with its origin at the union's lower-left corner is tried, kept only when it covers the
// whole union. A rectangle that cannot be covered leaves everything as it was.

#include <array>

#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/numeric/WorldRect.h"

class CIntegerSpaceFitter {
 public:
  enum ESource : int { eDesignLinework = 0, eRootLinework = 1, eMachinePosition = 2, eSourceCount = 3 };

  const CIntegerSpace& GetSpace() const { return m_space; }
  const CWorldRect& GetUnion() const { return m_union; }
  const CWorldRect& GetSourceRect(int source) const { return m_aSources[source]; }

  // False when the rectangle does not fit; nothing changes then.
  bool Fit(int source, const CWorldRect& rect);
  // Empties the source's rectangle and recomputes the union from the others; the space stays.
  void Clear(int source);

 private:
  void RecomputeUnion();

  CIntegerSpace m_space;
  std::array<CWorldRect, eSourceCount> m_aSources;
  CWorldRect m_union;
};
