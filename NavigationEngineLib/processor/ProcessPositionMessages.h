#pragma once
// A screen's request to express points in the loaded design's terms, and the navigation
// processor's answer. Each point is three values; for a road design the answer holds, where the
// design gives both, the station in the second value and the offset in the third (the point's
// plan position was the second and third values); the first is kept. Other designs answer the
// points as asked.

#include <vector>

#include "SharedLib/numeric/Coord.h"

class CProcessPositionRequest {
 public:
  std::vector<C3DCoord> m_vecFirst;
  std::vector<C3DCoord> m_vecSecond;
};

class CProcessPositionResponse {
 public:
  std::vector<C3DCoord> m_vecFirst;
  std::vector<C3DCoord> m_vecSecond;
  bool m_bRoadDesign = false;
};
