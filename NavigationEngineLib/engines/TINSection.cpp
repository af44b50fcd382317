#include "NavigationEngineLib/engines/TINSection.h"

#include <cmath>
#include <vector>

#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/surface/TINModel.h"

namespace {

template <typename TStart>
void AddPolyline(const CTINModel& model, TStart start, CSectionDesignEntities& section, const C3DCoord& centre,
                 double halfWidth) {
  const double ux = std::sin(section.m_dDirection) * halfWidth, uy = std::cos(section.m_dDirection) * halfWidth;
  // The walks' points, kept between sections: a section is made at every position while a section
  // view is shown, and the buffers reach their size after the first few.
  thread_local std::vector<C3DCoord> left, right;
  left.clear();
  right.clear();
  model.DesignElevations(start, centre.x, centre.y, centre.x - ux, centre.y - uy, left);
  model.DesignElevations(start, centre.x, centre.y, centre.x + ux, centre.y + uy, right);
  CSectionPolyline& polyline = section.AddPolyline();
  // One block for the points, which the record keeps when it is recycled.
  polyline.m_vecPoints.reserve(left.size() + right.size());
  const auto add = [&](const C3DCoord& p, double sign) {
    if (p.z != kNoValue) polyline.AddDesignPoint(sign * std::hypot(p.x - centre.x, p.y - centre.y), p.z);
  };
  for (auto it = left.rbegin(); it != left.rend(); ++it) add(*it, -1);
  for (const C3DCoord& p : right) add(p, 1);
}

}  // namespace

void AddTINSectionPolyline(const CTINModel& model, uint32_t start, CSectionDesignEntities& section,
                           const C3DCoord& centre, double halfWidth) {
  if (start != CTINModel::kNoTriangle) AddPolyline(model, start, section, centre, halfWidth);
}

void AddTINSectionPolyline(const CTINModel& model, const CTINTriangle* start, CSectionDesignEntities& section,
                           const C3DCoord& centre, double halfWidth) {
  if (start != nullptr) AddPolyline(model, start, section, centre, halfWidth);
}
