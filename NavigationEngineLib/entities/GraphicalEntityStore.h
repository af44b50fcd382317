#pragma once
// One set of graphical entities (a linework page, a drawing, named alignments, avoidance zones)
// in a spatial container, with the searches guidance and drawing ask of it: the nearest entity,
// the entities connected end to end, the nearest point entity in a window, and the entities to
// draw. From a seed it builds guidable entity lists.
//
// Ownership: the store holds one reference to every entity added and releases them when it is
// destroyed. A store is filled by one thread and then published; after that it is only read,
// by any number of threads. Searches and list building then change only the entities' atomic
// flags and marks, and the nearest-search cache, which has a lock of its own.
//
// A quad-tree store files every entity under its extents in the frame before any origin shift,
// so that shifting the origin needs no re-filing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/spatial/SpatialContainer.h"
#include "SharedLib/numeric/IntegerRect.h"

class CDC;
class CForegroundArtist;
class CGuidableGraphicalEntityList;

// What a walk along a chain keeps between its connected-entity steps: in a vector store, where the
// last neighbour was found, so the next search starts there and works outward.
struct CEntityConnectionCache {
  bool m_bValid = false;
  size_t m_nPosition = 0;
};

// The nearest search as one record.
struct CNearestEntityRequest {
  CIntegerPoint m_point;
  int32_t m_nHalfSize = 2147483647;          // 2147483647: the whole plane
  const CEntityOffset* m_pOffset = nullptr;  // null: the entities themselves
  int m_nMode = 0;                           // 1: only entities with elevations
};

class CGraphicalEntityStore {
 public:
  static constexpr int32_t kWholePlane = 2147483647;
  static constexpr int32_t kJointTolerance = 100;

  CGraphicalEntityStore(int setKind, bool vector);
  CGraphicalEntityStore(const CGraphicalEntityStore&) = delete;
  CGraphicalEntityStore& operator=(const CGraphicalEntityStore&) = delete;
  virtual ~CGraphicalEntityStore();

  // Under the entity drawing lock, two passes over the window: the entities of colour 0 and
  // width 1 first (painted underneath), then the others; both stop when the artist aborts.
  virtual void Draw(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc);

  // Takes over the caller's reference.
  void AddEntity(CGraphicalEntity* entity);
  // The entities that may meet the window; the caller deletes the iterator.
  CSpatialIterator<CGraphicalEntity>* Query(const CIntegerRect& window);

  // The distance (integer units) to the nearest qualifying entity, 1e308 when there is none;
  // index receives the winner's position among the candidates.
  double GetDistanceToNearestEntity(const CIntegerPoint& point, int32_t halfSize, const CEntityOffset* offset, int mode,
                                    int* index);
  double GetDistanceToNearestEntity(const CNearestEntityRequest& request, int* index);
  // The nearest connectable entity (with an offset: the nearest offset copy's original); a second
  // search from the same point answers from the cache.
  CGraphicalEntity* FindNearestEntity(const CIntegerPoint& point, double* distance, int* index, int32_t halfSize,
                                      const CEntityOffset* offset, int mode);
  CGraphicalEntity* GetNthEntityNear(int n, const CIntegerPoint& point, int32_t halfSize);
  CGraphicalEntity* GetNearestPointEntity(const CIntegerRect& window);
  // The one free entity that continues `from` at the point: with its end (direction 1) or its start
  // (direction 0) there, reversed where needed. Null at a junction of two, or none.
  CGraphicalEntity* GetConnectedEntity(const CIntegerPoint& point, int direction, const CGraphicalEntity* from,
                                       CEntityConnectionCache* cache, bool checkElevation, int32_t elevation);

  // Seed: the nearest entity (index -1) or the index-th near the point; then the chain both ways.
  CGuidableGraphicalEntityList* BuildGuidableList(const CIntegerPoint& point, int index, int32_t halfSize,
                                                  bool checkElevation, const CEntityOffset* offset);
  // Vector stores only: every entity in insertion order.
  CGuidableGraphicalEntityList* BuildGuidableListOfEverything(bool markMembers);
  // The chain beyond `entity` from the point in one direction, without the entity; null if none.
  CGuidableGraphicalEntityList* BuildGuidableListFromEntity(const CIntegerPoint& point, int direction,
                                                            CGraphicalEntity* entity, bool checkElevation,
                                                            int32_t elevation);

  // Moves every entity by (new - old) x 10000 units; false, with nothing changed, when the extents
  // would leave the integer range.
  bool ShiftOrigin(const CIntegerPoint& newOrigin, const CIntegerPoint& oldOrigin);
  // Sets the reversed flags, in container order, so that each entity runs on from the one before.
  void OrientChain();
  void SetColour(int colour);
  void CollectSegments(CSectionCutLine& cutLine);

  const CIntegerRect& GetExtents() const { return m_extents; }
  size_t GetCount() const { return m_pContainer->GetCount(); }
  int GetSetKind() const { return m_nSetKind; }
  bool IsVector() const { return m_bVector; }
  bool HasShiftedOrigin() const { return m_bShifted; }

 private:
  CGraphicalEntity* SearchNearest(const CIntegerPoint& point, double* distance, int* index, int32_t halfSize,
                                  const CEntityOffset* offset, int mode);
  void ClearCache();
  // A window of integer units in the container's frame (before any origin shift).
  CWorldRect ToContainer(const CIntegerRect& window) const;
  // Every entity in container order.
  std::vector<CGraphicalEntity*> GetAll();
  void ExtendChain(CGuidableGraphicalEntityList& list, bool checkElevation);

  CIntegerRect m_extents;
  int m_nSetKind;
  bool m_bVector;
  std::unique_ptr<CSpatialContainer<CGraphicalEntity>> m_pContainer;
  // Vector stores: the entities in insertion order, for walks outward from a position.
  std::vector<CGraphicalEntity*> m_vecOrdered;
  double m_dShiftX = 0, m_dShiftY = 0;
  bool m_bShifted = false;

  std::mutex m_cacheLock;  // guards the two below
  CIntegerPoint m_cachePoint;
  CGraphicalEntity* m_pCachedEntity = nullptr;
};
