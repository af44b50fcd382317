#pragma once
// The 2D excavator profile as the profile dialogs edit and draw it: the stored profile together
// with the bucket position it is recorded from and the display unit of distances. Vertex k is the
// sum of the first k segments (metres, horizontal and vertical), vertex 0 the start at (0, 0);
// the cursor selects a vertex, the segment ending at it is the current segment and the one
// starting at it the next segment. The bucket enters relative to the machine-frame position it
// had when the first position arrived; the reference is where the start lies relative to that
// position (recording a point behind the start moves it). UI thread only.

#include <memory>
#include <string>

#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/IntegerRect.h"
#include "SharedLib/units/Utilities.h"

class CDrawn2DHexProfile : public C2DHexProfile {
 public:
  static constexpr double kNoValue = 1e308;

  explicit CDrawn2DHexProfile(const std::string& name = std::string());
  explicit CDrawn2DHexProfile(const C2DHexProfile& profile);
  explicit CDrawn2DHexProfile(const std::shared_ptr<C2DHexProfile>& profile);
  ~CDrawn2DHexProfile() override;
  CDrawn2DHexProfile(const CDrawn2DHexProfile&) = default;
  CDrawn2DHexProfile& operator=(const CDrawn2DHexProfile&) = default;

  // The bucket's first machine-frame position, and every later one.
  void SetOriginPosition(const C3DCoord& position);
  void UpdateCurrentPosition(const C3DCoord& position);
  bool IsOriginSet() const { return m_bOriginSet; }
  // The bucket relative to the origin position ((1e308, 1e308) until it is known).
  CProfileVector GetCurrentPosition() const { return m_current; }
  CProfileVector GetReference() const { return m_reference; }

  // Ignored beyond the last vertex.
  void SetCursor(uint32_t index);
  // Inserts the segment at the cursor (the cursor moves past it); display units unless inMetres.
  void InsertSegmentFromDisplay(const CProfileVector& vector, bool inMetres);

  // Each answers whether the profile changed.
  // Halves the next segment (cursor to its midpoint), or past the last vertex adds half a
  // display unit horizontally.
  bool SplitOrExtend();
  // Moves the selected vertex by the step; a move past a neighbouring vertex horizontally is
  // clamped onto it.
  bool MoveCursorVertex(const CProfileVector& step, bool inMetres);
  // Removes the selected vertex; the vertices after it keep their places.
  bool DeleteCursorVertex();
  // Puts a vertex at the bucket: a new start behind the start, else the vertex splits the
  // segment that spans it horizontally, or extends the profile.
  bool RecordCurrentPosition();

  // Every vertex and the bucket, in integer units of 0.0001 display unit; scaled about its
  // centre by the margin unless it is 0.
  CIntegerRect GetExtents(double margin) const;

  const CDistanceUnitsDescriptor& GetDistanceUnit() const { return m_unit; }
  // Display units per metre.
  double GetUnitsFactor() const { return m_unit.m_dFactor > 0 ? m_unit.m_dFactor : 1.0; }
  // For tests: construction takes the operator's distance unit.
  void SetDistanceUnit(const CDistanceUnitsDescriptor& unit) { m_unit = unit; }
  // Every vertex has finite coordinates (a profile that guidance can dig to).
  bool HasFiniteVertices() const;

 private:
  void ReadDistanceUnit();

  C3DCoord m_origin{0, 0, 0};
  bool m_bOriginSet = false;
  CProfileVector m_current{kNoValue, kNoValue};
  CProfileVector m_reference{0, 0};
  CDistanceUnitsDescriptor m_unit;
};
