#include "NavigationEngineLib/avoidance/AvoidanceZoneReaders.h"

#include <map>
#include <memory>
#include <vector>

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "SharedLib/trace/Trace.h"

namespace {

constexpr int kZoneFillColour = CAvoidanceZoneEntity_2DPolygon::kFillColour;

bool IsLineOrPolyline(const CGraphicalEntity& entity) {
  return entity.GetType() == CGraphicalEntity::eLine || entity.GetType() == CGraphicalEntity::ePolyline;
}

}  // namespace

const char* GetReadErrorText(uint32_t code) {
  switch (code) {
    case kZoneReadAborted: return "Read aborted";
    case kZoneReadFailure: return "Read failure";
    case 0x81060005: return "End of file";
    case kZoneBadRecord: return "Bad record";
    case kZoneBadFile: return "Bad file";
    case kZoneOutOfRange: return "Co-ordinate out of range";
    case kZoneOutOfMemory: return "Out of memory";
    default: return "Unknown Error";
  }
}

LWKReadError::ERR CAvoidanceZoneLWKReader::AddEntity(CGraphicalEntity* entity) {
  if (entity->GetType() == CGraphicalEntity::ePolygon) {
    entity->SetFillColour(kZoneFillColour);
    return CLWKReader::AddEntity(entity);
  }
  if (!m_bLinesAllowed || !IsLineOrPolyline(*entity) || entity->GetElevations() == nullptr) {
    CGraphicalEntity::Release(entity);
    return LWKReadError::eUnsupportedEntityType;
  }
  return CLWKReader::AddEntity(entity);
}

uint32_t CAvoidanceZoneInputReader::Invalid(const char* what) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
             "CAvoidanceZoneInputReader: Invalid %s entity found, aborting read", what);
  return kZoneBadRecord;
}

uint32_t CAvoidanceZoneInputReader::DrawPolyline(uint32_t count, const Plimvar::CDxfPoint* points, int32_t colour) {
  std::vector<CIntegerPoint> ring;
  const Plimvar::CDxfPoint* last = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (last && points[i].x == last->x && points[i].y == last->y) continue;
    CIntegerPoint p;
    if (!ToInteger(points[i], p)) return kZoneOutOfRange;
    ring.push_back(p);
    last = &points[i];
  }
  if (!ring.empty() && !(ring.back() == ring.front())) ring.push_back(ring.front());
  if (ring.size() <= 3) return 0;
  auto* polygon = static_cast<CPolygonEntity*>(CreateLineworkEntity(eLineworkPolygon, kLineworkHasIdentifier, false));
  if (!polygon) return kZoneOutOfMemory;
  polygon->SetID(0);
  for (const CIntegerPoint& p : ring) polygon->AddPoint(p);
  if (!polygon->IsCounterClockwise()) polygon->ReverseVertexOrder(static_cast<int>(ring.size()));
  polygon->SetLineWidth(1);
  polygon->SetFillColour(kZoneFillColour);
  polygon->SetFilled(false);
  return Add(polygon, colour);
}

uint32_t BuildZones(CAvoidanceZoneEntities& set, CGraphicalEntityStore& store, int32_t& counter, double radius,
                    bool polygons, bool lines) {
  std::vector<CGraphicalEntity*> entities;
  {
    std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(
        store.Query(CIntegerRect::FromCentre({0, 0}, CGraphicalEntityStore::kWholePlane)));
    CGraphicalEntity* entity = nullptr;
    while (it->Next(entity)) entities.push_back(entity);
  }
  std::map<int32_t, CAvoidanceZoneEntity_UndergroundServices3DLine*> groups;
  for (CGraphicalEntity* entity : entities) {
    if (entity->GetType() == CGraphicalEntity::ePolygon) {
      if (polygons)
        set.AddZone(new CAvoidanceZoneEntity_2DPolygon(counter++, static_cast<CPolygonEntity*>(entity),
                                                       set.GetIntegerSpace()));
      continue;
    }
    if (!lines || !IsLineOrPolyline(*entity) || entity->GetElevations() == nullptr) continue;
    CAvoidanceZoneEntity_UndergroundServices3DLine*& zone = groups[entity->GetID()];
    const bool created = zone == nullptr;
    if (created) zone = new CAvoidanceZoneEntity_UndergroundServices3DLine(counter++, set.GetIntegerSpace(), radius);
    if (entity->GetType() == CGraphicalEntity::eLine) {
      zone->AddSegment(entity);
    } else {
      const std::vector<CIntegerPoint>& points = entity->GetPoints();
      const EntityElevationList& elevations = *entity->GetElevations();
      for (size_t i = 0; i + 1 < points.size() && i + 1 < elevations.size(); ++i) {
        CGraphicalEntity* segment =
            CreateLineworkEntity(eLineworkLine, kLineworkHasElevations | kLineworkHasIdentifier, false);
        if (!segment) break;
        static_cast<CLineEntity*>(segment)->SetEnds(points[i], points[i + 1]);
        *segment->GetElevations() = {elevations[i], elevations[i + 1]};
        segment->SetColour(entity->GetColour());
        segment->SetLineWidth(entity->GetLineWidth());
        segment->UpdateExtent();
        zone->AddSegment(segment);
        CGraphicalEntity::Release(segment);
      }
    }
    if (created) set.AddZone(zone);
  }
  return 0;
}
