/*
 * Finds the local height extremes of a guidance line in one pass over its elements, comparing each
 * with the one before. A joint is stored under the element that ends there, so a reader gets its
 * place from that element's end point.
 */
#include "Kavren/guidance/GuidanceLineViewPoints.h"

#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

CGuidanceLineViewPoints::CGuidanceLineViewPoints(std::shared_ptr<const CGuidableLine> line) {
  const DWORD started = GetCurrentTickCount();
  if (line) {
    m_space = line->GetIntegerSpace();
    const CGuidableElement* previous = nullptr;
    for (const CGuidableElement* current = line->GetHead(); current != nullptr; current = current->GetNext()) {
      if (previous != nullptr) {
        const double e0 = previous->GetStartElevation();
        const double e1 = previous->GetEndElevation();
        const double f0 = current->GetStartElevation();
        const double f1 = current->GetEndElevation();
        // Only joints where both elements meet at one height; a plateau or a step is no point.
        if (e1 == f0) {
          // Heights 0 to 5, 5 to 1, 1 to 3 give a high point on the first element (5 is above 0
          // and 1) and a low point on the second (1 is below 5 and 3).
          if (f1 < e1 && e1 > e0)
            m_mapPoints.emplace(previous, eHighPoint);
          else if (e1 < f1 && e1 < e0)
            m_mapPoints.emplace(previous, eLowPoint);
        }
      }
      previous = current;
      // The walk ends at the tail, so the joint from tail back to head is not examined.
      if (current == line->GetTail()) break;
    }
  }
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "Calculated high/low points for line. Found %d points amongst %d elements in %dms",
                      static_cast<int>(m_mapPoints.size()), line ? line->GetElementCount() : 0,
                      static_cast<int>(GetCurrentTickCount() - started));
}

int CGuidanceLineViewPoints::GetPointKind(const CGuidableElement* element) const {
  const auto it = m_mapPoints.find(element);
  return it == m_mapPoints.end() ? eNotAPoint : it->second;
}
