#pragma once
// The ordered chain of connected entities that the operator guides to, first to last in guidance
// order, built by an entity store. Each member holds one reference. While the list lives its
// members carry usage mark 9 (when it marks them), which keeps them out of other lists' chains;
// destroying it gives them mark 18 again (unless it owns its members or its marks are kept).
// A list of set kind 3 owns entities it made itself (offset copies and their connecting lines).
//
// Lists are built and used on one thread; the entities they share with their store are changed
// only through atomics (reversed flag, usage mark, reference count).

#include <cstdint>
#include <list>

#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "SharedLib/numeric/IntegerRect.h"

class CDC;
class CExtensionEntity;
class CForegroundArtist;

class CGuidableGraphicalEntityList {
 public:
  static constexpr int kOwnedSetKind = 3;
  // Two ends within this many units are one point.
  static constexpr int32_t kJointTolerance = 100;

  CGuidableGraphicalEntityList(int setKind, bool markMembers);
  // With the seed as the first member (a reference is taken).
  CGuidableGraphicalEntityList(const CIntegerPoint& seedPoint, int setKind, int seedIndex, CGraphicalEntity* seed,
                               bool markMembers);
  CGuidableGraphicalEntityList(const CGuidableGraphicalEntityList&) = delete;
  CGuidableGraphicalEntityList& operator=(const CGuidableGraphicalEntityList&) = delete;
  virtual ~CGuidableGraphicalEntityList();

  // Every member whose extent meets the window draws itself.
  virtual void Draw(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc);

  // Each takes a reference, marks the member when the list marks, and grows the extents.
  void PushFront(CGraphicalEntity* entity);
  void PushBack(CGraphicalEntity* entity);
  // Writes the mark into every member; the marks are given back on destruction unless it is 18.
  void SetUsage(int32_t mark);
  void Reverse();
  // Reverses the list when its first member runs into the second instead of away from it.
  void OrientFromStart();
  CGraphicalEntity* GetFirstNonExtension() const;
  bool Contains(const CGraphicalEntity* entity) const;
  void RecomputeExtents();
  // The first member's line-group identifier.
  int32_t GetLineGroupID() const;
  // Moves by (new - old) x 10000 units: the members only when the list owns them (the store moves
  // the ones it shares), the extents always.
  void Offset(const CIntegerPoint& newOrigin, const CIntegerPoint& oldOrigin);

  // Once: start and end extensions of no length at the ends of the oriented list.
  void AddExtensions();
  void SetExtensionLengths(double startLength, double endLength);
  void ShowExtensionLabels(bool show);
  // A new list of set kind 3 of the members' offset copies (the offset is negated for a reversed
  // list), joined by connecting lines where the members meet and their copies do not.
  CGuidableGraphicalEntityList* BuildOffsetList(int32_t offset) const;

  const std::list<CGraphicalEntity*>& GetMembers() const { return m_members; }
  size_t GetCount() const { return m_members.size(); }
  bool IsReversed() const { return m_bReversed; }
  const CIntegerRect& GetExtents() const { return m_extents; }
  int GetSetKind() const { return m_nSetKind; }
  int GetSeedIndex() const { return m_nSeedIndex; }
  const CIntegerPoint& GetSeedPoint() const { return m_seedPoint; }
  CGraphicalEntity* GetSeedEntity() const { return m_pSeed; }
  CExtensionEntity* GetStartExtension() const { return m_pStartExtension; }
  CExtensionEntity* GetEndExtension() const { return m_pEndExtension; }

  // The start and end of travel of an entity (null for kinds without ends).
  static const CIntegerPoint* OrientedStart(const CGraphicalEntity& entity);
  static const CIntegerPoint* OrientedEnd(const CGraphicalEntity& entity);

 private:
  void Adopt(CGraphicalEntity* entity);

  std::list<CGraphicalEntity*> m_members;
  bool m_bReversed = false;
  CIntegerPoint m_seedPoint;
  CGraphicalEntity* m_pSeed = nullptr;
  int m_nSeedIndex = -1;
  int m_nSetKind;
  CIntegerRect m_extents;
  bool m_bExtentsRecomputed = false;
  bool m_bMarkMembers;
  bool m_bReleaseMarks;
  CExtensionEntity* m_pStartExtension = nullptr;
  CExtensionEntity* m_pEndExtension = nullptr;
};
