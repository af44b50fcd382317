/*
 * Sorts the tagged groups of a DXF drawing into typed records, one group per call. SetGroup looks
 * at the group's code, stores the text, real or integer value that belongs to it and returns true,
 * or returns false for a code the record does not take. Most entities offer the group to
 * CDxfBaseEntity first, then to SetDxfPointGroup for their points, and switch over what is left.
 * The order of groups matters where two codes share a field or where a record accumulates, as in
 * CDxfLWPolylineEntity and CDxfMTextEntity. The text records also derive justification, rotation
 * and position on request from the raw values kept here.
 */
#include "NavigationEngineLib/dxf/DxfRecords.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"

namespace Plimvar {

namespace {

// Factor from degrees to radians, applied while a group is stored: a value of 90 becomes kPi / 2.
constexpr double kDegrees = kPi / 180.0;

}  // namespace

// Maps a point's three codes, spaced ten apart, to its coordinates: with base 11, code 11 sets x,
// 21 sets y and 31 sets z. Any other code leaves the point untouched and returns false, which lets
// callers chain several points with ||.
bool SetDxfPointGroup(CDxfPoint& point, int base, const CDxfGroup& group) {
  if (group.m_nCode == base) {
    point.x = group.m_dValue;
  } else if (group.m_nCode == base + 10) {
    point.y = group.m_dValue;
  } else if (group.m_nCode == base + 20) {
    point.z = group.m_dValue;
  } else {
    return false;
  }
  return true;
}

// ---- Table entries ----

bool CDxf_LTYPE::SetGroup(const CDxfGroup& group) {
  switch (group.m_nCode) {
    case 2: m_strName = group.m_strValue; return true;
    case 3: m_strDescription = group.m_strValue; return true;
    case 40: m_dPatternLength = group.m_dValue; return true;
    case 73: m_nDashCount = group.m_sValue; return true;
    case 72: m_nAlignment = group.m_sValue; return true;
    case 70: m_nFlags = group.m_sValue; return true;
    default: return false;
  }
}

bool CDxf_LAYER::SetGroup(const CDxfGroup& group) {
  switch (group.m_nCode) {
    case 2: m_strName = group.m_strValue; return true;
    case 6: m_strLineType = group.m_strValue; return true;
    case 62:
      // The sign of the layer colour carries the on/off state, so it is split off here: -7 gives
      // colour 7 with m_bOn false, while 7 and 0 both count as on. Entities differ, since
      // CDxfBaseEntity keeps the sign in its colour.
      m_nColour = std::abs(static_cast<int32_t>(group.m_sValue));
      m_bOn = group.m_sValue >= 0;
      return true;
    case 70: m_nFlags = group.m_sValue; return true;
    default: return false;
  }
}

bool CDxf_STYLE::SetGroup(const CDxfGroup& group) {
  switch (group.m_nCode) {
    case 2: m_strName = group.m_strValue; return true;
    case 3: m_strFontFile = group.m_strValue; return true;
    case 4: m_strBigFontFile = group.m_strValue; return true;
    case 40: m_dFixedHeight = group.m_dValue; return true;
    case 41: m_dWidthFactor = group.m_dValue; return true;
    case 51: m_dObliqueAngle = group.m_dValue * kDegrees; return true;
    case 71: m_nGenerationFlags = group.m_sValue; return true;
    default: return false;
  }
}

bool CDxf_UCS::SetGroup(const CDxfGroup& group) {
  if (group.m_nCode == 2) {
    m_strName = group.m_strValue;
    return true;
  }
  if (group.m_nCode == 70) {
    m_nFlags = group.m_sValue;
    return true;
  }
  // The three bases claim separate codes (10, 20, 30, then 11, 21, 31, then 12, 22, 32), so at
  // most one call stores the value and their order has no effect.
  return SetDxfPointGroup(m_origin, 10, group) || SetDxfPointGroup(m_xAxis, 11, group) ||
         SetDxfPointGroup(m_yAxis, 12, group);
}

// ---- Entities ----

bool CDxfBaseEntity::SetGroup(const CDxfGroup& group) {
  // Codes common to the entities. Derived records call this first, so a code listed here never
  // reaches their own switch; adding one that a derived record already uses would silently take it
  // away from that record.
  switch (group.m_nCode) {
    case 5: m_strHandle = group.m_strValue; return true;
    case 8: m_strLayer = group.m_strValue; return true;
    case 6: m_strLineType = group.m_strValue; return true;
    case 62: m_nColour = group.m_sValue; return true;
    case 210: m_dExtrusion[0] = group.m_dValue; return true;
    case 220: m_dExtrusion[1] = group.m_dValue; return true;
    case 230: m_dExtrusion[2] = group.m_dValue; return true;
    // Codes 39 and 67 are accepted but their values are dropped, so the caller sees them as
    // handled and not as unknown.
    case 39:
    case 67: return true;
    default: return false;
  }
}

bool CDxfPointEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_position, 10, group)) return true;
  // Code 38 is an elevation and writes the same z as code 30, so whichever of the two arrives last
  // decides.
  if (group.m_nCode != 38) return false;
  m_position.z = group.m_dValue;
  return true;
}

bool CDxfLineEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_start, 10, group) || SetDxfPointGroup(m_end, 11, group)) {
    return true;
  }
  if (group.m_nCode != 38) return false;
  // A single elevation serves both ends and overwrites any z already read from 30 or 31.
  m_start.z = m_end.z = group.m_dValue;
  return true;
}

bool CDxfCircleEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_centre, 10, group)) return true;
  if (group.m_nCode == 38) {
    m_centre.z = group.m_dValue;
  } else if (group.m_nCode == 40) {
    m_dRadius = group.m_dValue;
  } else {
    return false;
  }
  return true;
}

bool CDxfArcEntity::SetGroup(const CDxfGroup& group) {
  // The circle part takes the common codes, the centre, the elevation and the radius, leaving just
  // the two angles for the arc.
  if (CDxfCircleEntity::SetGroup(group)) return true;
  if (group.m_nCode == 50) {
    m_dStartAngle = group.m_dValue * kDegrees;
  } else if (group.m_nCode == 51) {
    m_dEndAngle = group.m_dValue * kDegrees;
  } else {
    return false;
  }
  return true;
}

// Collects up to four corners, with bases 10 to 13. Code 23, for example, fails for corners 0 to 2
// and matches corner 3 as its y.
bool CDxfPlanarEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group)) return true;
  const int code = group.m_nCode;
  if (code == 38) {
    // The elevation goes to all four corners, including those not read yet; a later 30 to 33 still
    // replaces the z of its own corner.
    for (CDxfPoint& corner : m_corners) corner.z = group.m_dValue;
    return true;
  }
  for (int corner = 0; corner < 4; ++corner) {
    if (!SetDxfPointGroup(m_corners[corner], 10 + corner, group)) continue;
    // Only the x code counts a corner, so its y and z do not count it again. A repeated x code
    // does raise the count once more. Code 13 also records that a fourth corner was given, which
    // its coordinates alone could not tell.
    if (code == 10 + corner) {
      ++m_nCornerCount;
      if (corner == 3) m_bFourthCorner = true;
    }
    return true;
  }
  return false;
}

// Corners are numbered from 1 here but stored from 0, so corner 4 goes to m_corners[3]. Numbers
// outside 1 to 4 are ignored, and neither m_nCornerCount nor m_bFourthCorner changes.
void CDxfPlanarEntity::SetCorner(int corner, double x, double y, double z) {
  if (corner < 1 || corner > 4) return;
  m_corners[corner - 1] = CDxfPoint(x, y, z);
}

bool CDxf3DFaceEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfPlanarEntity::SetGroup(group)) return true;
  if (group.m_nCode != 70) return false;
  m_nInvisibleEdges = group.m_sValue;
  return true;
}

bool CDxfInsertEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_insertion, 10, group)) return true;
  switch (group.m_nCode) {
    case 38: m_insertion.z = group.m_dValue; return true;
    case 2: m_strBlockName = group.m_strValue; return true;
    case 50: m_dRotation = group.m_dValue * kDegrees; return true;
    case 41: m_dScale[0] = group.m_dValue; return true;
    case 42: m_dScale[1] = group.m_dValue; return true;
    case 43: m_dScale[2] = group.m_dValue; return true;
    case 66: m_nAttributesFollow = group.m_sValue; return true;
    default: return false;
  }
}

bool CDxfShapeEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_insertion, 10, group)) return true;
  switch (group.m_nCode) {
    case 38: m_insertion.z = group.m_dValue; return true;
    case 40: m_dSize = group.m_dValue; return true;
    case 2: m_strName = group.m_strValue; return true;
    case 50: m_dRotation = group.m_dValue * kDegrees; return true;
    case 41: m_dXScale = group.m_dValue; return true;
    case 51: m_dObliqueAngle = group.m_dValue * kDegrees; return true;
    default: return false;
  }
}

// The same code can mean different things in different records: 40 is a start width here, a radius
// in a circle and a height in a text. Only the codes in CDxfBaseEntity have one meaning for the
// entities that call it.
bool CDxfPolylineStart::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_elevation, 10, group)) return true;
  switch (group.m_nCode) {
    case 38: m_elevation.z = group.m_dValue; return true;
    case 40: m_dStartWidth = group.m_dValue; return true;
    case 41: m_dEndWidth = group.m_dValue; return true;
    case 71: m_nMeshM = group.m_sValue; return true;
    case 72: m_nMeshN = group.m_sValue; return true;
    case 73: m_nDensityM = group.m_sValue; return true;
    case 74: m_nDensityN = group.m_sValue; return true;
    case 70: m_nFlags = group.m_sValue; return true;
    case 75: m_nSurfaceType = group.m_sValue; return true;
    default: return false;
  }
}

bool CDxfPolylineVertex::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_location, 10, group)) return true;
  switch (group.m_nCode) {
    case 38: m_location.z = group.m_dValue; return true;
    case 40: m_dStartWidth = group.m_dValue; return true;
    case 41: m_dEndWidth = group.m_dValue; return true;
    case 42: m_dBulge = group.m_dValue; return true;
    case 50: m_dTangent = group.m_dValue; return true;
    case 70: m_nFlags = group.m_sValue; return true;
    default: return false;
  }
}

bool CDxfBlockStart::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_basePoint, 10, group)) return true;
  switch (group.m_nCode) {
    case 38: m_basePoint.z = group.m_dValue; return true;
    case 2: m_strName = group.m_strValue; return true;
    case 3: m_strSecondName = group.m_strValue; return true;
    case 70: m_nFlags = group.m_sValue; return true;
    default: return false;
  }
}

// The 2D records pick out x and y themselves instead of using SetDxfPointGroup, so z codes such as
// 30 and 31, and the elevation 38, return false.
bool CDxf2DLineEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group)) return true;
  switch (group.m_nCode) {
    case 10: m_dStart[0] = group.m_dValue; return true;
    case 20: m_dStart[1] = group.m_dValue; return true;
    case 11: m_dEnd[0] = group.m_dValue; return true;
    case 21: m_dEnd[1] = group.m_dValue; return true;
    default: return false;
  }
}

bool CDxf2DCircleEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group)) return true;
  switch (group.m_nCode) {
    case 10: m_dCentre[0] = group.m_dValue; return true;
    case 20: m_dCentre[1] = group.m_dValue; return true;
    case 40: m_dRadius = group.m_dValue; return true;
    default: return false;
  }
}

bool CDxf2DArcEntity::SetGroup(const CDxfGroup& group) {
  if (CDxf2DCircleEntity::SetGroup(group)) return true;
  if (group.m_nCode == 50) {
    m_dStartAngle = group.m_dValue * kDegrees;
  } else if (group.m_nCode == 51) {
    m_dEndAngle = group.m_dValue * kDegrees;
  } else {
    return false;
  }
  return true;
}

bool CDxf2DInsertEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group)) return true;
  switch (group.m_nCode) {
    case 10: m_dInsertion[0] = group.m_dValue; return true;
    case 20: m_dInsertion[1] = group.m_dValue; return true;
    case 2: m_strBlockName = group.m_strValue; return true;
    case 50: m_dRotation = group.m_dValue * kDegrees; return true;
    case 41: m_dScale[0] = group.m_dValue; return true;
    case 42: m_dScale[1] = group.m_dValue; return true;
    default: return false;
  }
}

bool CDxf2DPolylineStart::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group)) return true;
  if (group.m_nCode != 70) return false;
  m_nFlags = group.m_sValue;
  return true;
}

// Does not go through CDxfBaseEntity, so common codes such as 8 for the layer or 62 for the colour
// return false here.
bool CDxf2DPolylineVertex::SetGroup(const CDxfGroup& group) {
  switch (group.m_nCode) {
    case 10: m_dX = group.m_dValue; return true;
    case 20: m_dY = group.m_dValue; return true;
    case 42: m_dBulge = group.m_dValue; return true;
    case 70: m_nFlags = group.m_sValue; return true;
    default: return false;
  }
}

bool CDxf2DBlockStart::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group)) return true;
  switch (group.m_nCode) {
    case 10: m_dBasePoint[0] = group.m_dValue; return true;
    case 20: m_dBasePoint[1] = group.m_dValue; return true;
    case 2: m_strName = group.m_strValue; return true;
    default: return false;
  }
}

// Vertices arrive as a flat run of groups in which code 10 opens a new vertex and 20 and 42
// complete the latest one. The run 10=1, 20=2, 42=0.5, 10=4, 20=6 gives (1, 2) with bulge 0.5 and
// (4, 6) with bulge 0.
bool CDxfLWPolylineEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group)) return true;
  switch (group.m_nCode) {
    case 10:
      if (m_bOverBudget) return true;
      // The count is tested first, so a vertex beyond kMaxVertices is not charged. The charge
      // covers one entry in each vector and must succeed before either grows. Once refused,
      // m_bOverBudget makes later x groups return true without adding anything.
      if (m_vecVertices.size() >= kMaxVertices || !m_charge.Add(sizeof(SVertex) + sizeof(double))) {
        m_bOverBudget = true;
        return true;
      }
      m_vecVertices.push_back({group.m_dValue, 0});
      // A bulge is pushed with each vertex, so both vectors keep the same length and index i
      // refers to the same vertex in each, even when no 42 follows.
      m_vecBulges.push_back(0);
      return true;
    case 20:
      // A y before the first x has no vertex to belong to and is dropped; calling back() on an
      // empty vector would be undefined.
      if (!m_vecVertices.empty()) m_vecVertices.back().y = group.m_dValue;
      return true;
    case 42:
      if (!m_vecBulges.empty()) m_vecBulges.back() = group.m_dValue;
      return true;
    case 38: m_dElevation = group.m_dValue; return true;
    case 70: m_nFlags = group.m_sValue; return true;
    default: return false;
  }
}

// ---- Text ----

double DxfDirectionAngle(double dx, double dy) {
  // A direction with almost no x part counts as vertical: up, or a zero vector, gives kPi / 2, and
  // down gives 3 * kPi / 2. The limit is absolute, not relative to the vector's length.
  if (std::fabs(dx) < 0.0001) return dy >= 0 ? kPi / 2 : 3 * kPi / 2;
  // atan2 resolves the quadrant: a text running towards -x turns by pi, not 0.
  const double angle = std::atan2(dy, dx);
  // atan2 yields -kPi to kPi, and negative results are moved up a full turn: (1, -1) gives -kPi /
  // 4 and so 7 * kPi / 4.
  return angle < 0 ? angle + 2 * kPi : angle;
}

double CRectToPolar::GetAngle() const { return DxfDirectionAngle(m_dDX, m_dDY); }

bool CDxfSTextEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_firstPoint, 10, group) ||
      SetDxfPointGroup(m_secondPoint, 11, group)) {
    return true;
  }
  switch (group.m_nCode) {
    case 1: m_strText = group.m_strValue; return true;
    case 7: m_strStyle = group.m_strValue; return true;
    // Both points take the elevation because GetPosition may return either one.
    case 38: m_firstPoint.z = m_secondPoint.z = group.m_dValue; return true;
    case 40: m_dHeight = group.m_dValue; return true;
    case 50: m_dRotation = group.m_dValue * kDegrees; return true;
    case 51: m_dObliqueAngle = group.m_dValue * kDegrees; return true;
    case 71: m_nGenerationFlags = group.m_sValue; return true;
    case 72:
      // Values outside 0 to 5 are consumed but leave the earlier setting, since GetJustification
      // builds its code arithmetically and relies on this range.
      if (group.m_sValue >= 0 && group.m_sValue <= 5) m_nHorizontal = group.m_sValue;
      return true;
    // TEXT entities carry the vertical alignment in 73 and ATTRIB entities in 74, so both feed one
    // field; values outside 0 to 3 are ignored.
    case 73:
    case 74:
      if (group.m_sValue >= 0 && group.m_sValue <= 3) m_nVertical = group.m_sValue;
      return true;
    default: return false;
  }
}

// Packs both alignments into one code. Horizontal 0 to 2 combines with vertical 0 to 3 into 0 to
// 11, so centre (1) with middle (2) gives 1 + 3 * 2 = 7. Horizontal 3, 4 and 5 become 12, 13 and
// 14, and the vertical value is then ignored.
int32_t CDxfSTextEntity::GetJustification() const {
  if (m_nHorizontal <= 2) return m_nHorizontal + 3 * m_nVertical;
  return 12 + (m_nHorizontal - 3);
}

double CDxfSTextEntity::GetRotation() const {
  const int32_t code = GetJustification();
  // Codes 12 (aligned) and 14 (fit) stretch the text between its two points, so the angle comes
  // from the line joining them and the stored rotation is not used.
  if (code != 12 && code != 14) return m_dRotation;
  return CRectToPolar(m_firstPoint.x, m_firstPoint.y, m_secondPoint.x, m_secondPoint.y).GetAngle();
}

CDxfPoint CDxfSTextEntity::GetPosition() const {
  const int32_t code = GetJustification();
  // Plain left/baseline text and text spanning two points start at the first point; the other
  // alignments are anchored at the second.
  return code == 0 || code == 12 || code == 14 || code == 15 ? m_firstPoint : m_secondPoint;
}

bool CDxfMTextEntity::SetGroup(const CDxfGroup& group) {
  if (CDxfBaseEntity::SetGroup(group) || SetDxfPointGroup(m_firstPoint, 10, group)) return true;
  switch (group.m_nCode) {
    // Long text comes in several pieces, which are joined in order of arrival. A piece that would
    // exceed kMaxText or the charge is dropped whole, and the flag then drops all later pieces
    // too, so the kept text is an unbroken beginning without gaps.
    case 1:
    case 3:
      if (m_bOverBudget) return true;
      if (m_strText.size() + group.m_strValue.size() > kMaxText || !m_charge.Add(group.m_strValue.size())) {
        m_bOverBudget = true;
        return true;
      }
      m_strText += group.m_strValue;
      return true;
    case 7: m_strStyle = group.m_strValue; return true;
    case 38: m_firstPoint.z = group.m_dValue; return true;
    case 40: m_dHeight = group.m_dValue; return true;
    case 41: m_dFurther[0] = group.m_dValue; return true;
    case 50: m_dRotation = group.m_dValue * kDegrees; return true;
    case 51: m_dObliqueAngle = group.m_dValue * kDegrees; return true;
    case 11:
      // A direction replaces a rotation read earlier, so the latter is cleared for GetRotation to
      // turn to the vector. If 50 follows with a nonzero angle, that angle wins instead.
      m_dDirection[0] = group.m_dValue;
      m_dRotation = 0;
      return true;
    case 21: m_dDirection[1] = group.m_dValue; return true;
    case 31: m_dDirection[2] = group.m_dValue; return true;
    case 71: {
      // Attachment points 1..9 (top, middle, bottom rows from the left) as justification codes.
      static constexpr int32_t kCodes[10] = {3, 9, 10, 11, 6, 7, 8, 3, 4, 5};
      const int32_t value = group.m_sValue;
      // The table yields the codes of CDxfSTextEntity::GetJustification: attachment 5, middle
      // centre, gives 7, and 1, top left, gives 0 + 3 * 3 = 9. Values outside 1 to 9 fall back to
      // 3, bottom left, so entry 0 is just a filler that keeps the index equal to the value.
      m_nJustification = value >= 1 && value <= 9 ? kCodes[value] : 3;
      return true;
    }
    default: return false;
  }
}

double CDxfMTextEntity::GetRotation() const {
  // A nonzero rotation takes precedence, and the direction counts only if some component is set.
  // Without this test, a text with neither would reach DxfDirectionAngle with a zero vector and
  // come out turned by kPi / 2.
  if (m_dRotation != 0 || (m_dDirection[0] == 0 && m_dDirection[1] == 0 && m_dDirection[2] == 0)) return m_dRotation;
  return DxfDirectionAngle(m_dDirection[0], m_dDirection[1]);
}

std::unique_ptr<CDxfTextEntity> CDxfMTextEntity::Clone() const {
  // The copy holds its text beyond the record's charge, as a kept text of the caller would.
  auto copy = std::make_unique<CDxfMTextEntity>();
  // Assigns just the base part; the fields of this class follow one by one, so a new field must be
  // added here as well. m_charge and m_bOverBudget are not carried over and keep the state a new
  // record has.
  static_cast<CDxfBaseEntity&>(*copy) = static_cast<const CDxfBaseEntity&>(*this);
  copy->m_firstPoint = m_firstPoint;
  copy->m_strStyle = m_strStyle;
  copy->m_strText = m_strText;
  copy->m_dHeight = m_dHeight;
  copy->m_dRotation = m_dRotation;
  copy->m_dObliqueAngle = m_dObliqueAngle;
  copy->m_dFurther[0] = m_dFurther[0];
  copy->m_dFurther[1] = m_dFurther[1];
  copy->m_nJustification = m_nJustification;
  for (int i = 0; i < 3; ++i) copy->m_dDirection[i] = m_dDirection[i];
  return copy;
}

// Takes only the three codes below; text, point and common entity codes such as 1, 10 and 8 return
// false.
bool CDxfAttributeDefinitionEntity::SetGroup(const CDxfGroup& group) {
  switch (group.m_nCode) {
    case 2: m_strTag = group.m_strValue; return true;
    case 3: m_strPrompt = group.m_strValue; return true;
    case 70: m_nFlags = group.m_sValue; return true;
    default: return false;
  }
}

bool CDxfAttributeEntity::SetGroup(const CDxfGroup& group) {
  switch (group.m_nCode) {
    case 1: m_strText = group.m_strValue; return true;
    case 2: m_strTag = group.m_strValue; return true;
    // The flags are accepted but not kept, unlike those of CDxfAttributeDefinitionEntity.
    case 70: return true;
    default: return false;
  }
}

}  // namespace Plimvar
