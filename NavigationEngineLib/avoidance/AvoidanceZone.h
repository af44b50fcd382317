#pragma once
// Avoidance zones: areas the machine must not enter or dig into. A polygon zone is a plan
// outline; an underground-services zone is a set of 3D segments (pipes, cables) with a radius.
// For each machine position the zone module calls UpdateState, which measures the distance from
// the machine to the zone and moves the warning state:
//
//   0 clear, 1 within 3 W, 2 within W (warning), 3 leaving the inside, 4 inside,
//
// with W the warning distance and B the buffer distance as hysteresis of every band (a zone
// leaves 4 only through 3 until it is B clear, stays in 2 until B beyond W, in 1 until B beyond
// 3 W). Distances are metres; a polygon is negative inside, a line zone within its radius.
//
// Threads: zones are built on the reader thread, then belong to their set; the zone module
// updates states under the set's lock while the plan view draws them on its own thread, so the
// state is atomic. Geometry changes (Translate) happen only under the set's lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/spatial/QuadTreeContainer.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/IntegerRect.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CAvoidanceZoneEntity;
class CDC;
class CForegroundArtist;
class CGraphicalEntity;
class CMachinePosition;
class CPolygonEntity;

constexpr double kAvoidanceNoValue = 1e308;

// The warning and buffer distances (metres) the zones take.
struct CAvoidanceDistances {
  double m_dWarning = 15;
  double m_dBuffer = 1;
};
// The program registers where the distances come from (the machine's avoidance-zone settings);
// until then the settings' defaults answer. Null restores the default.
void SetAvoidanceDistanceSource(std::function<CAvoidanceDistances()> source);
CAvoidanceDistances GetAvoidanceDistances();

// What a zone asks of the set that owns it (AvoidanceZoneEntities.h).
class CAvoidanceZoneOwner {
 public:
  // In memory-test mode every zone takes W 20 m and B 1 m.
  virtual bool IsMemoryTestMode() const = 0;
  // The zone's extent changed: the set files it again under its new extent.
  virtual void ReindexZone(CAvoidanceZoneEntity* zone) = 0;

 protected:
  ~CAvoidanceZoneOwner() = default;
};

// Whether two integer rectangles meet, edges included (a flat extent still meets the windows it
// lies in).
bool ExtentsMeet(const CIntegerRect& a, const CIntegerRect& b);

// The outline of a polygon zone as a closed guidable line (user value 5): one straight segment per
// vertex pair and a closing segment when the last vertex is not the first. Its distance query
// gives the horizontal distance (metres) from a world point to the outline, negative inside, and
// the azimuth of the outline at the nearest element. Inside is decided by the crossing count of
// the vertices, which needs no corner rule.
class CGuidableAvoidancePolygon : public CGuidableLine {
 public:
  static constexpr int32_t kUserValue = 5;

  CGuidableAvoidancePolygon(const CPolygonEntity& polygon, const CIntegerSpace& space);
  ~CGuidableAvoidancePolygon() override;

  bool IsValid() const { return m_bValid; }
  // 1e308 when the point lies outside the integer space or there is no outline.
  double GetDistance(double x, double y, double* direction) const;

 private:
  bool IsInside(const CIntegerPoint& point) const;

  std::vector<CIntegerPoint> m_vecPoints;  // the last repeats the first
  bool m_bValid = false;
};

// Two 3D points: on the machine segment, and the nearest point on a zone segment.
struct CSegmentPointPair {
  C3DCoord m_first{kAvoidanceNoValue, kAvoidanceNoValue, kAvoidanceNoValue};
  C3DCoord m_second{kAvoidanceNoValue, kAvoidanceNoValue, kAvoidanceNoValue};
};
CSegmentPointPair ClosestPoints(const C3DCoord& a0, const C3DCoord& a1, const C3DCoord& b0, const C3DCoord& b1);
// The azimuth (from +y towards +x, [0, 2 pi)) from the first point to the second; 1e308 when a
// coordinate has no value or the points coincide in plan.
double GetPairBearing(const CSegmentPointPair& pair);
// The elevation (metres) at the entity's traversal start; 1e308 without elevations.
double GetTraversalStartElevation(const CGraphicalEntity& entity);

class CAvoidanceZoneEntity {
 public:
  enum EState : int { eClear = 0, eNear = 1, eWarning = 2, eLeaving = 3, eInside = 4 };
  enum EKind : int { ePolygon = 0, eServicesLine = 1 };

  explicit CAvoidanceZoneEntity(int32_t identifier);
  CAvoidanceZoneEntity(const CAvoidanceZoneEntity&) = delete;
  CAvoidanceZoneEntity& operator=(const CAvoidanceZoneEntity&) = delete;

  virtual void UpdateDistance(const CMachinePosition& position, const CIntegerRect& window) = 0;
  virtual void Translate(const CIntegerPoint&) {}
  virtual void LoadDistances();
  virtual ~CAvoidanceZoneEntity() = default;
  virtual int GetZoneKind() const = 0;
  virtual CIntegerRect GetExtent() const = 0;
  virtual void Draw(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc) = 0;

  void UpdateState(const CMachinePosition& position, const CIntegerRect& window);
  void ResetState();

  int32_t GetIdentifier() const { return m_nIdentifier; }
  int GetState() const { return m_nState.load(std::memory_order_relaxed); }
  int GetPreviousState() const { return m_nPreviousState; }
  double GetDistance() const { return m_dDistance; }
  double GetBearing() const { return m_dBearing; }
  const C3DCoord& GetNearestPoint() const { return m_nearestPoint; }
  double GetWarningDistance() const { return m_dWarning; }
  double GetBufferDistance() const { return m_dBuffer; }
  bool AreDistancesLoaded() const { return m_bDistancesLoaded; }

  CAvoidanceZoneOwner* GetOwner() const { return m_pOwner; }
  void SetOwner(CAvoidanceZoneOwner* owner) { m_pOwner = owner; }

 protected:
  void ClearMeasure();
  void SetMeasure(double distance, double bearing, const C3DCoord& nearest) {
    m_dDistance = distance;
    m_dBearing = bearing;
    m_nearestPoint = nearest;
  }
  void InvalidateDistances() { m_bDistancesLoaded = false; }

 private:
  CAvoidanceZoneOwner* m_pOwner = nullptr;
  int32_t m_nIdentifier;
  std::atomic<int> m_nState{eClear};
  int m_nPreviousState = eClear;
  bool m_bDistancesLoaded = false;
  double m_dBuffer = 0, m_dWarning = 0, m_dThreeWarning = 0, m_dWarningPlusBuffer = 0, m_dThreeWarningPlusBuffer = 0;
  C3DCoord m_nearestPoint{kAvoidanceNoValue, kAvoidanceNoValue, kAvoidanceNoValue};
  double m_dDistance = kAvoidanceNoValue;
  double m_dBearing = kAvoidanceNoValue;
};

class CAvoidanceZoneEntity_2DPolygon : public CAvoidanceZoneEntity {
 public:
  static constexpr int kFillColour = 8;

  // Takes a reference to the polygon and gives it the zone's identifier.
  CAvoidanceZoneEntity_2DPolygon(int32_t identifier, CPolygonEntity* polygon, const CIntegerSpace& space);
  ~CAvoidanceZoneEntity_2DPolygon() override;

  void UpdateDistance(const CMachinePosition& position, const CIntegerRect& window) override;
  void Translate(const CIntegerPoint& offset) override;
  int GetZoneKind() const override { return ePolygon; }
  CIntegerRect GetExtent() const override { return m_extent; }
  void Draw(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc) override;

  const CPolygonEntity& GetPolygon() const { return *m_pPolygon; }

 private:
  CPolygonEntity* m_pPolygon;
  CIntegerRect m_extent;
  CIntegerSpace m_space;
  // Rebuilt when the polygon moves (a guidable line does not change once built).
  std::unique_ptr<CGuidableAvoidancePolygon> m_pGuidable;
};

class CAvoidanceZoneEntity_UndergroundServices3DLine : public CAvoidanceZoneEntity {
 public:
  static constexpr int kDrawColour = 17;
  // Below this many segments every segment is measured; from it on the tree is searched.
  static constexpr size_t kTreeSearchSegments = 6;

  CAvoidanceZoneEntity_UndergroundServices3DLine(int32_t identifier, const CIntegerSpace& space, double radius);
  ~CAvoidanceZoneEntity_UndergroundServices3DLine() override;

  // False, and nothing done, for an entity without elevations; otherwise the zone takes a
  // reference to it.
  bool AddSegment(CGraphicalEntity* line);
  // The caller deletes the iterator.
  CSpatialIterator<CGraphicalEntity>* QuerySegments(const CIntegerRect& window);

  void UpdateDistance(const CMachinePosition& position, const CIntegerRect& window) override;
  void Translate(const CIntegerPoint& offset) override;
  int GetZoneKind() const override { return eServicesLine; }
  CIntegerRect GetExtent() const override;
  void Draw(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc) override;

  double GetRadius() const { return m_dRadius; }
  size_t GetSegmentCount() const { return m_vecSegments.size(); }
  const CIntegerSpace& GetSpace() const { return m_space; }

 private:
  CWorldRect KeyOf(const CIntegerRect& rect) const;

  double m_dRadius;
  CIntegerSpace m_space;
  mutable CIntegerRect m_extent;
  mutable bool m_bExtentCurrent = false;
  CQuadTreeContainer<CGraphicalEntity> m_tree;
  std::vector<CGraphicalEntity*> m_vecSegments;
  double m_dShiftX = 0, m_dShiftY = 0;
  bool m_bShifted = false;
};
