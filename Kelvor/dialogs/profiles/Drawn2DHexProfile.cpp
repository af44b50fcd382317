/*
 * Edits, records and measures an excavator profile held as a chain of relative segments; the base
 * class supplies the segments, the cursor and the direction. A segment is only the offset between
 * two vertices, so an edit at an inner vertex changes the segment before it and takes the
 * difference out of the one after, which leaves later vertices in place. Recording needs
 * SetOriginPosition, then UpdateCurrentPosition with the bucket away from m_reference. Lengths
 * stay in metres; the unit factor enters where display input arrives, where half a display unit is
 * appended and where GetExtents builds its rectangle.
 */
#include "Kelvor/dialogs/profiles/Drawn2DHexProfile.h"

#include <cmath>

#include "SharedLib/numeric/IntegerSpace.h"
#include "settings/schema/DisplayUnits.h"

namespace {

constexpr double kSmallestHalf = 0.01;  // metres: a segment is not split into halves below this
constexpr double kPassTolerance = 1e-9;

CProfileVector Plus(const CProfileVector& a, const CProfileVector& b) { return {a.x + b.x, a.y + b.y}; }
CProfileVector Minus(const CProfileVector& a, const CProfileVector& b) { return {a.x - b.x, a.y - b.y}; }
bool IsZero(const CProfileVector& v) { return v.x == 0 && v.y == 0; }

}  // namespace

CDrawn2DHexProfile::CDrawn2DHexProfile(const std::string& name) : C2DHexProfile(name) { ReadDistanceUnit(); }

CDrawn2DHexProfile::CDrawn2DHexProfile(const C2DHexProfile& profile) : C2DHexProfile(profile) { ReadDistanceUnit(); }

// A null pointer gives a default-constructed profile instead of being dereferenced.
CDrawn2DHexProfile::CDrawn2DHexProfile(const std::shared_ptr<C2DHexProfile>& profile)
    : C2DHexProfile(profile ? *profile : C2DHexProfile()) {
  ReadDistanceUnit();
}

CDrawn2DHexProfile::~CDrawn2DHexProfile() = default;

void CDrawn2DHexProfile::ReadDistanceUnit() {
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &m_unit);
  // A negative count of decimals below -1 counts as -1; the formatter shows at least none.
  if (m_unit.m_nDecimals < -1) m_unit.m_nDecimals = -1;
}

void CDrawn2DHexProfile::SetOriginPosition(const C3DCoord& position) {
  m_origin = position;
  m_bOriginSet = true;
  m_current = {0, 0};
}

// Machine y is the horizontal axis and z the vertical one; x is not used. If either is unknown
// both coordinates are cleared, so no half-valid position can be recorded or drawn.
void CDrawn2DHexProfile::UpdateCurrentPosition(const C3DCoord& position) {
  if (position.y == kNoValue || position.z == kNoValue) {
    m_current = {kNoValue, kNoValue};
    return;
  }
  m_current = {(position.y - m_origin.y) * GetDirection(), position.z - m_origin.z};
}

void CDrawn2DHexProfile::SetCursor(uint32_t index) {
  // An index equal to the piece count is valid: n segments have n + 1 vertices.
  if (index <= GetPieceCount()) PlaceCursor(static_cast<int32_t>(index));
}

void CDrawn2DHexProfile::InsertSegmentFromDisplay(const CProfileVector& vector, bool inMetres) {
  if (IsZero(vector)) return;
  const double factor = inMetres ? 1.0 : GetUnitsFactor();
  // The factor is display units per metre, hence the division: 1 ft becomes 0.3048 m.
  InsertAtCursor({vector.x / factor, vector.y / factor});
}

bool CDrawn2DHexProfile::SplitOrExtend() {
  auto& pieces = MutablePieces();
  const size_t next = static_cast<size_t>(GetCursor());
  if (next >= pieces.size()) return InsertAtCursor({GetDirection() * 0.5 / GetUnitsFactor(), 0});
  const CProfileVector half{pieces[next].x / 2, pieces[next].y / 2};
  // Refused only when both halves are short in both axes: (0.015, 0.015) would give 0.0075 each
  // way and stays whole, while (0.03, 0) splits into two of 0.015.
  if (std::fabs(half.x) < kSmallestHalf && std::fabs(half.y) < kSmallestHalf) return false;
  pieces[next] = half;
  pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(next), half);
  PlaceCursor(static_cast<int32_t>(next + 1));
  return true;
}

bool CDrawn2DHexProfile::MoveCursorVertex(const CProfileVector& step, bool inMetres) {
  if (IsZero(step)) return false;
  auto& pieces = MutablePieces();
  if (pieces.empty()) return false;
  const double factor = inMetres ? 1.0 : GetUnitsFactor();
  const CProfileVector move{step.x / factor, step.y / factor};
  const size_t cursor = static_cast<size_t>(GetCursor());
  const bool atStart = cursor == 0;
  CProfileVector& current = pieces[atStart ? 0 : cursor - 1];
  // Moving the start forward shortens the first segment, so the step counts with the opposite sign
  // there.
  const double h = atStart ? -move.x : move.x;
  const bool hasNext = cursor < pieces.size();
  // The difference of the two offsets is minus the next segment's x. With segments of 1 and 1 and
  // a step of 1.5 from vertex 1, 1.5 + 1 - 2 = 0.5 is past the next vertex.
  const bool passesNext =
      hasNext && move.x + GetOffsetOfFirst(cursor).x - GetOffsetOfFirst(cursor + 1).x > kPassTolerance;
  const bool free = std::round(std::fabs(h) * 1000) / 1000 <= h + current.x && !passesNext;
  if (free) {
    if (atStart) {
      pieces[0] = Minus(pieces[0], move);
    } else {
      current = Plus(current, move);
      if (hasNext) pieces[cursor] = Minus(pieces[cursor], move);
    }
    return true;
  }
  // Clamped onto the neighbouring vertex, horizontally only.
  if (atStart) {
    if (current.x == 0) return false;
    current.x = 0;
    return true;
  }
  if (move.x * GetDirection() < 0) {
    if (current.x == 0) return false;
    // The next segment takes over the horizontal length given up here, so {1, 0}, {1, 0} becomes
    // {0, 0}, {2, 0} and the far vertex keeps its place.
    if (hasNext) pieces[cursor].x += current.x;
    current.x = 0;
    return true;
  }
  // With the direction onto the next vertex; with none, the vertex stays where it is.
  if (!hasNext || pieces[cursor].x == 0) return false;
  current.x += pieces[cursor].x;
  pieces[cursor].x = 0;
  return true;
}

bool CDrawn2DHexProfile::DeleteCursorVertex() {
  const size_t cursor = static_cast<size_t>(GetCursor());
  if (cursor == 0) {
    PlaceCursor(0);
    return false;
  }
  auto& pieces = MutablePieces();
  const CProfileVector current = pieces[cursor - 1];
  // Merging before the erase keeps later vertices in place: deleting vertex 1 of {1, 1}, {2, 0}
  // leaves {3, 1}. The last vertex has no successor, so the profile just gets shorter.
  if (cursor < pieces.size()) pieces[cursor] = Plus(pieces[cursor], current);
  pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(cursor - 1));
  PlaceCursor(static_cast<int32_t>(cursor - 1));
  return true;
}

bool CDrawn2DHexProfile::RecordCurrentPosition() {
  if (!m_bOriginSet || m_current.x == kNoValue || m_current.y == kNoValue) return false;
  const CProfileVector t = Minus(m_current, m_reference);
  if (IsZero(t)) return false;
  auto& pieces = MutablePieces();
  const double direction = GetDirection();

  // The first segment whose end lies beyond the point, and the vertex before it.
  size_t beyond = pieces.size();
  CProfileVector before, end;
  for (size_t i = 0; i < pieces.size(); ++i) {
    end = Plus(before, pieces[i]);
    // Multiplying by the direction lets one comparison serve profiles running either way. A vertex
    // level with the point is not beyond it, so the point goes after that vertex.
    if (direction * end.x > direction * t.x) {
      beyond = i;
      break;
    }
    before = end;
  }

  if (!pieces.empty() && (GetCursor() == 0 || beyond == 0)) {
    if (direction * t.x <= 0) {
      // Behind the start: the point is the new start, and the old vertices stay on the ground.
      m_reference = m_current;
      pieces.push_front({-t.x, -t.y});
      PlaceCursor(0);
    } else if (std::fabs(t.x) < std::fabs(pieces[0].x)) {
      pieces[0] = Minus(pieces[0], t);
      pieces.push_front(t);
      PlaceCursor(1);
    } else {
      const CProfileVector added = Minus(t, pieces[0]);
      if (pieces.size() > 1) pieces[1] = Minus(pieces[1], added);
      pieces.insert(pieces.begin() + 1, added);
      PlaceCursor(2);
    }
  } else if (beyond == pieces.size()) {
    // An empty profile also ends up here, and its first segment is then the whole offset t.
    pieces.push_back(Minus(t, GetOffsetOfFirst(pieces.size())));
    PlaceCursor(static_cast<int32_t>(pieces.size()));
  } else {
    const CProfileVector added = Minus(t, before);
    pieces[beyond] = Minus(pieces[beyond], added);
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(beyond), added);
    PlaceCursor(static_cast<int32_t>(beyond + 1));
  }
  // One segment after a recording means the profile was empty, so this point sets the direction; a
  // purely vertical segment counts as 1.
  if (pieces.size() == 1) SetDirection(pieces[0].x >= 0 ? 1 : -1);
  return true;
}

CIntegerRect CDrawn2DHexProfile::GetExtents(double margin) const {
  const CIntegerSpace space;
  const double factor = GetUnitsFactor();
  CIntegerRect rect;
  rect.IncludePoint(space.WorldToInteger(0, 0));
  CProfileVector vertex;
  for (const CProfileVector& piece : GetPieces()) {
    vertex = Plus(vertex, piece);
    rect.IncludePoint(space.WorldToInteger(vertex.x * factor, vertex.y * factor));
  }
  if (m_current.x != kNoValue && m_current.y != kNoValue) {
    // m_current is measured from the origin position and the vertices from the start, so the
    // reference is subtracted to bring both into one frame.
    const CProfileVector bucket = Minus(m_current, m_reference);
    rect.IncludePoint(space.WorldToInteger(bucket.x * factor, bucket.y * factor));
  }
  if (margin != 0) rect.ScaleAboutCentre(margin, margin);
  return rect;
}

bool CDrawn2DHexProfile::HasFiniteVertices() const {
  CProfileVector vertex;
  for (const CProfileVector& piece : GetPieces()) {
    vertex = Plus(vertex, piece);
    // Running sums are tested, so finite segments whose total reaches the 1e308 marker fail too;
    // an empty profile passes.
    if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y) || std::fabs(vertex.x) >= kNoValue ||
        std::fabs(vertex.y) >= kNoValue)
      return false;
  }
  return true;
}
