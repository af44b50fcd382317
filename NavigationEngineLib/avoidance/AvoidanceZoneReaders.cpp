/*
 * Turns one avoidance-zone file at a time into zones of a shared set. Both loaders follow the same
 * path: a specialised reader filters the file's entities into a temporary store, the set is moved
 * to the file's integer space, and BuildZones makes zones from the store. The set is not touched
 * until the whole file has been read, so a file that fails to read adds no zones. Zone numbers
 * come from a counter passed by reference, which keeps them running on from file to file.
 */
#include "NavigationEngineLib/avoidance/AvoidanceZoneReaders.h"

#include <map>
#include <memory>
#include <vector>

#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "SharedLib/trace/Trace.h"

namespace {

constexpr int kZoneFillColour = CAvoidanceZoneEntity_2DPolygon::kFillColour;
constexpr int kZoneSetKind = 5;
constexpr uint32_t kDxfBufferSize = 4096;
// The radii of underground services a file may give, metres.
constexpr double kMinimumRadius = 0.01;
constexpr double kMaximumRadius = 100;

template <typename... T>
void Log(const char* format, T... arguments) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, format, arguments...);
}

// Narrows the linework reader's statuses to the zone codes. A status without a case, such as 1 for
// an empty file, becomes kZoneOtherLineworkError.
uint32_t LineworkStatusCode(int status) {
  switch (status) {
    case LWKReadError::eFileInvalid: return kZoneBadFile;
    case LWKReadError::eReadAborted: return kZoneReadAborted;
    case LWKReadError::eOutOfMemory: return kZoneOutOfMemory;
    case LWKReadError::eUnsupportedEntityType: return kZoneBadRecord;
    default: return kZoneOtherLineworkError;
  }
}

bool IsLineOrPolyline(const CGraphicalEntity& entity) {
  return entity.GetType() == CGraphicalEntity::eLine || entity.GetType() == CGraphicalEntity::ePolyline;
}

}  // namespace

// Codes for a bad header, exceeded site extents and other linework errors have no text here and
// give "Unknown Error". The results are string literals, so the caller frees nothing.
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

// Filters entities on their way into the store. The entity belongs to this call: it is either
// passed on to the base class or released here, and returning the error without the release would
// leak it.
LWKReadError::ERR CAvoidanceZoneLWKReader::AddEntity(CGraphicalEntity* entity) {
  if (entity->GetType() == CGraphicalEntity::ePolygon) {
    entity->SetFillColour(kZoneFillColour);
    return CLWKReader::AddEntity(entity);
  }
  // Elevations are required because BuildZones makes three-dimensional segments from lines and
  // polylines.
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

// Makes a closed, counter-clockwise ring from an outline. Points are cleaned and converted first,
// so that the polygon is created only when the ring is large enough.
uint32_t CAvoidanceZoneInputReader::DrawPolyline(uint32_t count, const Plimvar::CDxfPoint* points, int32_t colour) {
  std::vector<CIntegerPoint> ring;
  const Plimvar::CDxfPoint* last = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    // Compares with the last point kept, in file coordinates, so a run of several equal points
    // shrinks to one. A point dropped here is not range-checked again.
    if (last && points[i].x == last->x && points[i].y == last->y) continue;
    CIntegerPoint p;
    if (!ToInteger(points[i], p)) return kZoneOutOfRange;
    ring.push_back(p);
    last = &points[i];
  }
  // Compares converted points, so an outline whose ends round to the same integer point counts as
  // closed already and gets no extra point.
  if (!ring.empty() && !(ring.back() == ring.front())) ring.push_back(ring.front());
  // The closing point is included in the size, so a triangle has 4. Returning 0 skips the outline
  // and lets the read go on.
  if (ring.size() <= 3) return 0;
  auto* polygon = static_cast<CPolygonEntity*>(CreateLineworkEntity(eLineworkPolygon, kLineworkHasIdentifier, false));
  if (!polygon) return kZoneOutOfMemory;
  // Provisional: the polygon takes its zone's number once BuildZones has wrapped it.
  polygon->SetID(0);
  for (const CIntegerPoint& p : ring) polygon->AddPoint(p);
  // The direction is known only when the ring is complete. The count includes the closing point,
  // so the reversed ring still starts and ends at the same point.
  if (!polygon->IsCounterClockwise()) polygon->ReverseVertexOrder(static_cast<int>(ring.size()));
  polygon->SetLineWidth(1);
  polygon->SetFillColour(kZoneFillColour);
  polygon->SetFilled(false);
  return Add(polygon, colour);
}

uint32_t BuildZones(CAvoidanceZoneEntities& set, CGraphicalEntityStore& store, int32_t& counter, double radius,
                    bool polygons, bool lines) {
  // The entities are listed first and the query's iterator is destroyed before any zone is built,
  // so the store is not being iterated while zones take its entities over.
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
      // With polygons disabled the entity is still skipped by the continue below and never reaches
      // the line handling.
      if (polygons)
        set.AddZone(
            new CAvoidanceZoneEntity_2DPolygon(counter++, static_cast<CPolygonEntity*>(entity), set.GetIntegerSpace()));
      continue;
    }
    if (!lines || !IsLineOrPolyline(*entity) || entity->GetElevations() == nullptr) continue;
    // A reference to the map's own slot: the first entity of a group finds null there, and the
    // zone assigned below is found again by later entities with the same identifier.
    CAvoidanceZoneEntity_UndergroundServices3DLine*& zone = groups[entity->GetID()];
    const bool created = zone == nullptr;
    if (created) zone = new CAvoidanceZoneEntity_UndergroundServices3DLine(counter++, set.GetIntegerSpace(), radius);
    if (entity->GetType() == CGraphicalEntity::eLine) {
      zone->AddSegment(entity);
    } else {
      const std::vector<CIntegerPoint>& points = entity->GetPoints();
      const EntityElevationList& elevations = *entity->GetElevations();
      // Makes one segment per pair of neighbouring points; the shorter of the two lists sets the
      // end. Writing i + 1 < size instead of i < size - 1 keeps an empty list from wrapping round
      // to a huge bound.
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
        // Gives up this function's own hold on the segment after the zone has been handed it.
        CGraphicalEntity::Release(segment);
      }
    }
    // The set receives a group's zone once, after the first entity's segments are in. Later
    // entities extend it through the map.
    if (created) set.AddZone(zone);
  }
  return 0;
}

// Checks run from cheap to costly: container, header, radius, then linework. A failure at any of
// them returns before the set is changed.
uint32_t LoadLineworkZones(const std::string& path, CAvoidanceZoneEntities& zones, int32_t& counter,
                           const EntityAbortCallback& abort) {
  Log("AvoidanceZoneReaderThread: Loading JXL %s", path.c_str());
  CGraphicalEntityStore store(kZoneSetKind, false);
  HRESULT hr = S_OK;
  CStoragePtr storage(OpenStructuredStorage(path, &hr));
  if (!storage) {
    Log("AvoidanceZoneReaderThread: JXL OpenStorage(%s) failed: %x", path.c_str(), static_cast<unsigned>(hr));
    return kZoneReadFailure;
  }
  // The inner scope closes the header stream before the avoidance stream is opened.
  CLineworkContainerHeader header;
  {
    std::unique_ptr<CSimpleStream> headerStream(storage->OpenHeaderStream(&hr));
    if (!headerStream) {
      Log("AvoidanceZoneReaderThread: JXL CSimpleStorage::OpenHeader() failed: %x", static_cast<unsigned>(hr));
      return kZoneBadHeader;
    }
    if (!ReadLineworkHeader(*headerStream, &header)) {
      Log("AvoidanceZoneReaderThread: JXL ReadLineworkHeader() failed");
      return kZoneBadHeader;
    }
  }
  const bool serviceLines = (header.m_nFlags & CLineworkContainerHeader::kHasServiceLines) != 0;
  // Stays 0 for a file without service lines; the reader then refuses lines, so no zone is built
  // with this radius.
  double radius = 0;
  if (serviceLines) {
    radius = header.m_dValue;
    // Written so that a radius that is not a number fails too.
    if (!(radius >= kMinimumRadius && radius <= kMaximumRadius)) {
      Log("AvoidanceZoneReaderThread: Invalid avoidance linework radius (%g m) from %s header stream", radius,
          path.c_str());
      return kZoneBadHeader;
    }
  }
  std::unique_ptr<CSimpleStream> stream(storage->OpenStream(CPageKey{0, 0, 0, ePageAvoidance, 0}, &hr));
  if (!stream) {
    Log("AvoidanceZoneReaderThread: JXL OpenStream(%s) failed: %x", path.c_str(), static_cast<unsigned>(hr));
    return static_cast<uint32_t>(hr);
  }
  CAvoidanceZoneLWKReader reader(store, serviceLines);
  const int status = reader.ReadLinework(*stream, abort);
  if (status != LWKReadError::eNoError) {
    Log("AvoidanceZoneReaderThread: JXL Read(%s) failed: %d = %s", path.c_str(), status,
        GetEntityReadStatusText(status));
    return LineworkStatusCode(status);
  }
  // Has to follow the read, because the integer space comes from the stream, and to precede
  // BuildZones, which builds zones in the set's space.
  if (!zones.MoveToIntegerSpace(reader.GetIntegerSpace())) {
    Log("AvoidanceZoneReaderThread: Load of files failed at file %s as Site Extents exceeded.", path.c_str());
    return kZoneSiteExtents;
  }
  stream.reset();
  return BuildZones(zones, store, counter, radius, true, true);
}

// Reads the drawing, then moves the set and builds the zones only if the code is still 0.
uint32_t LoadDxfZones(const std::string& path, CAvoidanceZoneEntities& zones, int32_t& counter, int distanceUnits,
                      Plimvar::CDxfReader::ProgressCallback progress, void* user,
                      std::unique_ptr<CAvoidanceZoneInputReader>* inUse) {
  Log("AvoidanceZoneReaderThread: Loading DXF %s", path.c_str());
  CGraphicalEntityStore store(kZoneSetKind, false);
  std::unique_ptr<CAvoidanceZoneInputReader> local;
  // Binds to the caller's slot or to the local pointer, so the code below is the same with and
  // without inUse.
  std::unique_ptr<CAvoidanceZoneInputReader>& reader = inUse ? *inUse : local;
  reader = std::make_unique<CAvoidanceZoneInputReader>(store, path.c_str(), kDxfBufferSize);
  reader->SetDistanceUnits(distanceUnits);
  if (progress) reader->SetProgressCallback(progress, user, false);
  uint32_t code = reader->ReadDrawingFile();
  // The design memory budget refusing the drawing's records or entities is the memory failure.
  if (code != 0 && reader->IsOutOfMemory()) code = kZoneOutOfMemory;
  if (code != 0) {
    Log("AvoidanceZoneReaderThread: DXF Read(%s) failed: 0x%08lx = %s", path.c_str(), static_cast<unsigned long>(code),
        GetReadErrorText(code));
  } else if (!zones.MoveToIntegerSpace(reader->GetIntegerSpace())) {
    Log("AvoidanceZoneReaderThread: Load of files failed at file %s as Site Extents exceeded.", path.c_str());
    code = kZoneSiteExtents;
  } else {
    // Drawings give polygons only, so lines are off and the radius of 0 goes unused.
    code = BuildZones(zones, store, counter, 0, true, false);
  }
  // The reader was given the local store, so it must be gone before this function returns, even
  // when it sits in the caller's slot. It also leaves that slot empty after success and failure
  // alike.
  reader.reset();
  return code;
}
