#pragma once
// The reference line of horizontal guidance: an immutable chain of guidable elements built once
// from a guidable entity list, in the integer space of the store it came from. It answers which
// element is nearest a machine position (FindBestElement, a full search), which is nearest now
// when the last one is known (IterateToBestElement, a short walk), and the guidance values there
// (CalculateGuidance: signed distance and offset in metres, position along the element, azimuth).
//
// Threads: a finished line is read-only and may be searched from any number of threads at once;
// every search builds its own distance cache. The only shared mutable state is each client's
// CGuidanceHandle, whose current element is read and written under the handle's own lock. A
// handle belongs to the line it was made for (or was last seeded on): a line refuses guidance
// through any other handle, so a handle kept after its line was replaced never reaches freed
// elements.
//
// Signs: positive distances lie to the right of the line's direction; beyond a joint the sign and
// the direction follow the corner.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "NavigationEngineLib/guidance/lines/GuidableElementIndex.h"
#include "SharedLib/numeric/IntegerSpace.h"

class CCrossSectionDesignEntities;
class CGuidableGraphicalEntityList;
class CPlanViewDesignEntities;
class CSectionCutLine;

// The result of a guidance calculation.
struct CGuidableElementLocation {
  double m_dDistance = 1e308;   // to the element (its nearer end beyond it); metres once filled
  double m_dOffset = 1e308;     // perpendicular offset; metres once filled
  double m_dParameter = 1e308;  // 0 at the element's start, 1 at its end; 1e308 for arcs
  double m_dDirection = 1e308;  // azimuth of the line at the point, radians
  const CGuidableElement* m_pElement = nullptr;
  CIntegerPoint m_point;  // the machine position in the line's integer space

  // Station and elevation interpolated along the element; 1e308 without an element, on a point
  // element or where the element has no such values. The station's parameter is held to 0..1;
  // the elevation extrapolates beyond an end.
  double InterpolateStation() const;
  double InterpolateElevation() const;
};

class CGuidableLine {
 public:
  // Two ends closer than this many integer units (1 cm) close the line.
  static constexpr double kClosingDistance = 100;
  // Joints at most this far apart are bridged by a connecting segment (about 14.14 mm).
  static constexpr double kConnectingDistance = 141.4213562373095;
  static constexpr int kWalkStepLimit = 50;
  // The full search measures the elements of this many nearest rectangles first.
  static constexpr unsigned kNearestRectangles = 4;
  static constexpr int32_t kDerivedLineKind = 4;

  class CGuidanceHandle {
   public:
    uint32_t GetID() const { return m_nID; }
    uint32_t GetLineID() const;
    CGuidableElement* GetCurrentElement() const;
    // True when the stored element changed.
    bool SetCurrentElement(CGuidableElement* element);

   private:
    friend class CGuidableLine;
    explicit CGuidanceHandle(uint32_t lineID);

    const uint32_t m_nID;
    uint32_t m_nLineID;
    mutable std::mutex m_mutex;
    CGuidableElement* m_pCurrent = nullptr;
  };

  // Builds the chain from the list's members in their oriented directions. The attributes flag
  // gives the elements their stations, elevations and cross slopes and bridges every joint with a
  // connecting segment; gap mode 1 makes every joint a gap. With design-data logging every
  // element is written to the program log as it is built (TraceGuidableElement).
  CGuidableLine(const CGuidableGraphicalEntityList& list, const CIntegerSpace& space, int32_t userValue,
                bool attributes, int32_t lineKind, int gapMode, bool logDesignData = false);
  // For derived lines, which build their own elements and hand them to SetElements.
  explicit CGuidableLine(const CIntegerSpace& space);
  // The placeholder that takes line guidance of a kind away: no elements, a zeroed space.
  explicit CGuidableLine(int32_t lineKind);
  CGuidableLine(const CGuidableLine&) = delete;
  CGuidableLine& operator=(const CGuidableLine&) = delete;
  virtual ~CGuidableLine();

  virtual const CIntegerSpace& GetIntegerSpace() const { return m_space; }
  virtual void CollectSegments(CSectionCutLine& cutLine) const;

  void SetElements(CGuidableElement* head, CGuidableElement* tail);
  int GetElementCount() const;

  // Null outside the line's world rectangle, off either end of an open line, or without elements.
  // The distance is in integer units.
  CGuidableElement* FindBestElement(double x, double y, double* distance = nullptr) const;
  CGuidableElement* FindBestElementAt(const CIntegerPoint& point, double& distance, double& parameter,
                                      EElementLocation& code) const;

  // The signed offset in metres (positive right of the direction of travel) of the world point
  // from the nearest element, found by a full search, and the line's azimuth there. 1e308 and the
  // azimuth untouched outside the line's world rectangle or nearest a gap; both 1e308 when no
  // element is nearest (off either end of an open line, or no elements).
  double GetOffsetAndBearing(double x, double y, double& bearing) const;

  std::shared_ptr<CGuidanceHandle> CreateGuidanceHandle() const;
  // Makes the handle this line's, tracking the element (which must be one of this line's).
  void SeedGuidanceHandle(CGuidanceHandle& handle, CGuidableElement* element) const;
  // False without guidance: outside the world rectangle, through another line's handle, without a
  // current element, nearest a gap, or after a walk that found nothing.
  bool CalculateGuidance(const std::shared_ptr<CGuidanceHandle>& handle, double x, double y,
                         CGuidableElementLocation& location) const;
  CGuidableElement* IterateToBestElement(CGuidableElement* start, CGuidableElementLocation& location,
                                         EElementLocation& code) const;
  void FillGuidanceResult(const CGuidableElement* element, CGuidableElementLocation& location,
                          EElementLocation code) const;

  // The corridor of half-width w (metres) along the line's straight segments with elevations,
  // mitre points held within R + the segment's length of their corner: a left boundary polyline
  // forwards and a right one backwards. Null without elements; null with the failure flag set
  // when memory runs out.
  std::shared_ptr<CPlanViewDesignEntities> CreateDesignBoundaryEntities(double halfWidth, double mitreLimitRadius,
                                                                        bool& failed) const;
  // Hands the target the profile across the corridor through the handle's current element, on
  // the section through (x, y) in the target's direction, clipped to the half-width h (metres).
  // Nothing without a current element or through another line's handle.
  void AddCrossSection(const std::shared_ptr<CGuidanceHandle>& handle, CCrossSectionDesignEntities& target, double x,
                       double y, double halfWidth) const;

  bool IsPlaceholder() const { return m_bPlaceholder; }
  int32_t GetLineKind() const { return m_nLineKind; }
  CGuidableElement* GetHead() const { return m_pHead; }
  CGuidableElement* GetTail() const { return m_pTail; }
  bool IsClosed() const { return m_bClosed; }
  bool IsCircle() const { return m_bCircle; }
  uint32_t GetLineID() const { return m_nLineID; }
  int32_t GetUserValue() const { return m_nUserValue; }

 protected:
  // For derived lines, before their elements are searched.
  void SetClosed(bool closed) { m_bClosed = closed; }
  void SetUserValue(int32_t value) { m_nUserValue = value; }

 private:
  void Build(const CGuidableGraphicalEntityList& list, bool attributes, int gapMode, bool logDesignData);
  // The elements after the head in chain order, and the spatial index of their rectangles.
  void IndexElements();
  // The walk's neighbours, wrapping round on a closed line.
  CGuidableElement* NextOf(const CGuidableElement* element) const;
  CGuidableElement* PreviousOf(const CGuidableElement* element) const;

  bool m_bPlaceholder = false;
  int32_t m_nLineKind;
  CGuidableElement* m_pHead = nullptr;
  CGuidableElement* m_pTail = nullptr;
  bool m_bClosed = false;
  bool m_bCircle = false;
  uint32_t m_nLineID;
  CIntegerSpace m_space;
  int32_t m_nUserValue = 0;
  // The corridor pieces are the only element state written after construction: building them
  // and cutting across them take this lock.
  mutable std::mutex m_designBoundaryMutex;
  CGuidableElementIndex m_index;  // the rectangles of m_vecIndexElements
  std::vector<CGuidableElement*> m_vecIndexElements;
  std::vector<size_t> m_vecUnboundedElements;
};
