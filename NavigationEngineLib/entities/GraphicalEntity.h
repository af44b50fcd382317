#pragma once
// The base of every two-dimensional drawing and linework object: lines, polylines, polygons,
// smoothed polylines, arcs, circles, points, text and extensions. Vertices are integer points
// (0.0001 m units relative to the integer space's origin); distances are exact 64-bit squares.
//
// Directions are the angle, counter-clockwise from +x, of the left-hand normal of travel:
// atan2(dy, dx) + pi/2; offsets are positive to the right of travel. When the reversed flag is
// set, travel runs from the last stored vertex to the first and "index i" means stored vertex
// n-1-i; the stored order never changes.
//
// Ownership: an entity is reference counted, starting at 1; Release destroys it at 0, under the
// process-wide entity reference lock. The reversed and connectable flags and the usage mark are
// atomics of their own, so that lists built on several threads from one published store cannot
// lose a count or a flag. All other entity data is written before the store that holds it is
// published and only read after.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"

class CDC;
class CForegroundArtist;
class CSectionCutLine;
class CSimpleStream;

namespace LWKReadError {
enum ERR : int {
  eNoError = 0,
  eFileEmpty = 1,
  eIgnoreEntity = 2,
  eFileInvalid = 3,
  eReadAborted = 4,
  eOutOfMemory = 5,
  eUnsupportedEntityType = 6,
};
}  // namespace LWKReadError

const char* GetEntityReadStatusText(int code);

// The record an offset copy is made from. Entities use only the horizontal offset; the cross
// slope changes are percent, 1e38 for none.
struct CEntityOffset {
  int32_t m_nHorizontalOffset = 0;  // integer units, positive to the right of travel
  float m_fFirstCrossSlopeChange = 0.0f;
  float m_fSecondCrossSlopeChange = 0.0f;
  int32_t m_nVerticalOffset = 0;  // integer units
};

// 0 to continue; any other value stops a read with that status.
using EntityAbortCallback = std::function<int()>;
// Reads what a record adds to vertex `index` after its cross slopes; false for a short read.
using EntityVertexReader = std::function<bool(int index, CSimpleStream& stream)>;

using EntityStationList = std::vector<double>;     // design units
using EntityElevationList = std::vector<int32_t>;  // elevation x 10000
using EntityCrossSlope = std::pair<float, float>;  // first and second side, radians, 1e38 = none
using EntityCrossSlopeList = std::vector<EntityCrossSlope>;

class CGraphicalEntity {
 public:
  enum EType : int {
    eLine = 0,
    ePolyline = 1,
    ePolygon = 2,
    eArc = 3,
    eCircle = 4,
    ePoint = 5,
    eText = 6,
    eSmoothedPolyline = 7,
    eExtension = 8,
    eFaceGroup = 9,  // plane faces of a drawing held together (FaceGroupEntity.h)
  };

  static constexpr int64_t kNoDistance = INT64_MAX;
  static constexpr int32_t kNoIdentifier = 2147483646;
  static constexpr int32_t kNoWidth = 2147483647;
  static constexpr int kNoColour = 18;
  static constexpr float kNoCrossSlope = 1e38f;
  static constexpr int kMarkedListColour = 9;

  CGraphicalEntity() = default;
  CGraphicalEntity& operator=(const CGraphicalEntity&) = delete;

  virtual bool IsEqual(const CGraphicalEntity* other) const;
  virtual void Draw(CForegroundArtist& artist, CDC* dc) = 0;
  virtual int64_t GetSquaredDistance(const CIntegerPoint& p) const;
  // What a search that found this entity near p hands out: the entity itself, or for an entity
  // that holds several (a face group) the one of them nearest p.
  virtual CGraphicalEntity* GetSelectable(const CIntegerPoint&) { return this; }
  virtual bool IsNearerToStart(const CIntegerPoint& p) const;
  virtual double GetEndDirection() const;
  virtual double GetStartDirection() const;
  virtual void SetID(int32_t) {}
  virtual int32_t GetID() const { return kNoIdentifier; }
  virtual int GetPointCount() const = 0;
  // A new entity (count 1) or null.
  virtual CGraphicalEntity* CreateOffsetCopy(const CEntityOffset& offset, double startDirection,
                                             double endDirection) const = 0;
  virtual double GetStation(int index) const;
  virtual double GetElevation(int index) const;
  virtual bool SetElevation(int index, double elevation);
  virtual EntityCrossSlope GetCrossSlopes(int index) const;
  virtual int GetType() const = 0;
  virtual bool IsReversed() const { return m_bReversed.load(std::memory_order_relaxed); }
  virtual void SetReversed(bool reversed) { m_bReversed.store(reversed, std::memory_order_relaxed); }
  virtual int GetColour() const { return kNoColour; }
  virtual void SetColour(int) {}
  virtual int32_t GetLineWidth() const { return kNoWidth; }
  virtual void SetLineWidth(int32_t) {}
  virtual int GetFillColour() const { return kNoColour; }
  virtual void SetFillColour(int) {}
  virtual void SetFilled(bool) {}
  virtual int AddPoint(const CIntegerPoint& p);
  virtual double GetStartGrade() const { return 1e308; }
  virtual double GetEndGrade() const { return 1e308; }
  virtual CIntegerRect GetExtent() const = 0;
  virtual void UpdateExtent() = 0;
  virtual bool GetOverlap(const CIntegerRect& rect) const = 0;
  // Reads the record body that follows the record header.
  virtual LWKReadError::ERR ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) = 0;
  virtual void DiscardStationing() {}
  virtual void DiscardElevations() {}
  virtual void CollectSegments(CSectionCutLine&) const {}
  // The first (true) or last (false) stored vertex; null for kinds without ends.
  virtual const CIntegerPoint* GetEndPoint(bool first) const = 0;
  virtual const int32_t* GetEndElevationValue(bool first) const;
  virtual double GetEndStation(bool first) const;
  virtual void TranslateExtent(const CIntegerPoint& offset) = 0;
  virtual EntityStationList* GetStationing() { return nullptr; }
  virtual const EntityStationList* GetStationing() const { return nullptr; }
  virtual EntityElevationList* GetElevations() { return nullptr; }
  virtual const EntityElevationList* GetElevations() const { return nullptr; }
  virtual EntityCrossSlopeList* GetCrossSlopeList() { return nullptr; }
  virtual const EntityCrossSlopeList* GetCrossSlopeList() const { return nullptr; }

  // Squared distance from p to the segment from (0, 0) to a, both relative to the segment start.
  static int64_t SquaredDistanceToSegment(int32_t ax, int32_t ay, int32_t px, int32_t py);
  // The same for relative vectors of up to 33 bits (vertices anywhere in the 32-bit range); a
  // square beyond 64 bits saturates just below kNoDistance.
  static int64_t SquaredDistanceToRelativeSegment(int64_t ax, int64_t ay, int64_t px, int64_t py);

  // Reads the vertex block of a record: n vertices, each followed by the attributes whose lists
  // are given (elevation, cross-slope pair, station). The lists are charged to the design memory
  // budget and grow as the stream delivers, so a large count in a short stream allocates nothing
  // it cannot fill. A record kind that stores more per vertex passes a reader for it, which runs
  // between the cross slopes and the station, and the bytes it keeps per vertex for the charge.
  LWKReadError::ERR ReadPoints(const EntityAbortCallback& abort, CSimpleStream& stream, int n,
                               EntityStationList* stations, EntityElevationList* elevations,
                               EntityCrossSlopeList* crossSlopes, const EntityVertexReader& perVertex = {},
                               uint64_t perVertexBytes = 0);

  void Translate(const CIntegerPoint& offset);
  EntityCrossSlope GetVertexEndCrossSlopes(bool first) const;

  void AddReference();
  // Null is allowed.
  static void Release(CGraphicalEntity* entity);
  uint32_t GetReferenceCount() const;

  bool IsConnectable() const { return m_bConnectable.load(std::memory_order_relaxed); }
  void SetConnectable(bool connectable) { m_bConnectable.store(connectable, std::memory_order_relaxed); }
  int32_t GetUsageMark() const { return m_nUsageMark.load(std::memory_order_relaxed); }
  void SetUsageMark(int32_t colour) { m_nUsageMark.store(colour, std::memory_order_relaxed); }

  // Moves the vertices (already in traversal order) by the offset, joints along the mean of the
  // adjoining directions; start and end give the directions beyond the ends (1e308 = none).
  void OffsetVertices(int32_t offset, double startDirection, double endDirection);
  void ReversePoints(int first, int last);

  const std::vector<CIntegerPoint>& GetPoints() const { return m_vecPoints; }
  // The stored index of a traversal-order index.
  int StoredIndex(int index) const;

  // The pen cache shared by all entities: a pen is reselected only when the DC, colour or width
  // changes. Only between BeginEntityDrawing and EndEntityDrawing, which hold the drawing lock.
  static void SelectEntityPen(CForegroundArtist& artist, CDC* dc, int colour, int32_t width);
  static void BeginEntityDrawing();
  static void EndEntityDrawing();

  // Palette colour of a linework colour code 0..15; anything else gives 0.
  static int ColourFromFileCode(int code);

 protected:
  // The attribute layers promote an offset copy into their own kind through the entity classes'
  // copies: vertices and flags are copied, the copy has its own count of 1 and no memory charge.
  CGraphicalEntity(const CGraphicalEntity& other);
  virtual ~CGraphicalEntity();

  // The usage mark's colour and width 2 when the entity belongs to a marked list, else its own.
  void SelectOwnPen(CForegroundArtist& artist, CDC* dc) const;

  // The design memory charge for what the last record read allocated.
  CDesignMemoryCharge& GetMemoryCharge() { return m_charge; }

  // A record's stored extent widened to every vertex read, so a wrong rectangle cannot hide the
  // entity from searches; a rectangle that misses a vertex is traced as a warning naming `owner`.
  CIntegerRect ExtentOfRecord(const CIntegerRect& stored, const char* owner) const;

  std::vector<CIntegerPoint> m_vecPoints;

 private:
  std::atomic<uint32_t> m_nReferences{1};
  std::atomic<bool> m_bReversed{false};
  std::atomic<bool> m_bConnectable{true};
  std::atomic<int32_t> m_nUsageMark{kNoColour};
  CDesignMemoryCharge m_charge;
};
