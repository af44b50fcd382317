#pragma once
// One load's avoidance zones in a quad tree over the whole 32-bit integer range, with the
// integer space they are in. The reader thread builds the set and publishes it; from then on it
// changes only under its lock: the zone module updates the zones' states while it holds it, and
// the plan view moves the whole set into its view's space (MoveToIntegerSpace, which takes it).
// Render draws under the entity drawing lock.
//
// Moving to a new space translates every zone but leaves the tree's keys where they were: the
// origin shift is kept and windows are moved back by it.
//
// The set owns its zones.

#include <cstdint>
#include <memory>

#include "NavigationEngineLib/avoidance/AvoidanceZone.h"
#include "host/kernel/Sync.h"

// What the plan view draws through.
class CArtistRenderable {
 public:
  virtual ~CArtistRenderable() = default;
  virtual void Render(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc) = 0;
};

class CAvoidanceZoneEntities : public CArtistRenderable, public CAvoidanceZoneOwner {
 public:
  // `value`: kept for the set's users (the reader passes whether the design's folder was
  // searched). In memory-test mode every zone takes W 20 m and B 1 m.
  CAvoidanceZoneEntities(const CIntegerSpace& space, int32_t value, bool memoryTestMode = false);
  ~CAvoidanceZoneEntities() override;
  CAvoidanceZoneEntities(const CAvoidanceZoneEntities&) = delete;
  CAvoidanceZoneEntities& operator=(const CAvoidanceZoneEntities&) = delete;

  void Render(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc) override;

  // Takes ownership.
  void AddZone(CAvoidanceZoneEntity* zone);
  // The zones that may meet the window (integer units of the set's space); the caller deletes
  // the iterator.
  CSpatialIterator<CAvoidanceZoneEntity>* QueryZones(const CIntegerRect& window);
  size_t GetZoneCount() const { return m_tree.GetCount(); }
  // Every zone in the order added; under the lock.
  const std::vector<CAvoidanceZoneEntity*>& GetZones() const { return m_vecZones; }
  CIntegerRect GetZonesExtent();
  // False, with nothing changed, when the zones do not fit the new space.
  bool MoveToIntegerSpace(const CIntegerSpace& space);
  void ReloadDistances();
  void ReindexZone(CAvoidanceZoneEntity* zone) override;
  void ClearZones();

  const CIntegerSpace& GetIntegerSpace() const { return m_space; }
  int32_t GetValue() const { return m_nValue; }
  bool IsMemoryTestMode() const override { return m_bMemoryTestMode; }
  // The lock under which the zone module updates states.
  CCriticalSection& GetLock() { return m_lock; }

 private:
  CWorldRect KeyOf(const CIntegerRect& rect) const;

  const int32_t m_nValue;
  const bool m_bMemoryTestMode;
  CIntegerSpace m_space;
  CCriticalSection m_lock;
  bool m_bExtentCurrent = false;
  CIntegerRect m_extent;
  CQuadTreeContainer<CAvoidanceZoneEntity> m_tree;
  std::vector<CAvoidanceZoneEntity*> m_vecZones;  // in the order added
  double m_dShiftX = 0, m_dShiftY = 0;
  bool m_bShifted = false;
};
