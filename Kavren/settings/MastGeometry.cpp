/*
 * Works out mast positions by moving along the mast's axis. GetMastAxisAtMeasureUp turns the two
 * leans into a unit vector, GetMastMeasuredPoint goes from the mast's foot along it by the
 * extension, and the top and target lie a further signed distance along the same axis, chosen by
 * PaverMastHeightMeasureTo. GetReferenceFromTarget adds these parts up and turns the sum round.
 * GetScreedWidthFromTowArms stands apart: it adds up widths and uses no axis.
 */
#include "Kavren/settings/MastGeometry.h"

#include <cmath>

#include "Kavren/settings/PavingKeys.h"

namespace kavren {

namespace {

// What the mast height was measured to.
enum EMastHeightMeasureTo : int { eToMeasureUpTool = 1, eToMastTop = 2, eToTargetCentre = 3 };

// Null for a side other than 1 and 2, which callers must test before use. The pointer refers into
// the shared key record and is not owned.
const CPavingKeys::CMastKeys* MastKeys(int side) {
  const CPavingKeys& k = GetPavingKeys();
  if (side == eLeftMast) return &k.PaverLeftMast;
  if (side == eRightMast) return &k.PaverRightMast;
  return nullptr;
}

// Both offsets must be known, even where the chosen case goes on to use one of them or neither.
bool OffsetsKnown() {
  const CPavingKeys& k = GetPavingKeys();
  return k.PaverMastTopToMeasureUpTool.GetValue() != kNoValue && k.PaverMastTopToLurdoCentre.GetValue() != kNoValue;
}

}  // namespace

C3DCoord GetMastAxisAtMeasureUp(int side) {
  const CPavingKeys::CMastKeys* m = MastKeys(side);
  if (!m) return GetInvalidCoord();
  const double leanIn = m->MastLeanInAtMeasureUp.GetValue();
  const double leanBack = m->MastLeanBackAtMeasureUp.GetValue();
  if (leanIn == kNoValue || leanBack == kNoValue) return GetInvalidCoord();
  // The leans are in radians. With both at 0.1, tan gives 0.10033 and the length is 1.01002, so
  // the unit axis is (-0.09934, -0.09934, 0.99008). As z is 1 the length is at least 1.
  C3DCoord v{-std::tan(leanIn), -std::tan(leanBack), 1};
  v.Normalise();  // leaves a vector shorter than 1e-9 as it is
  return v;
}

C3DCoord GetMastMeasuredPoint(int side, const C3DCoord& axis) {
  const CPavingKeys& k = GetPavingKeys();
  // Any side but the left one reads the right mast's keys, mirrored.
  const CPavingKeys::CMastKeys& m = side == eLeftMast ? k.PaverLeftMast : k.PaverRightMast;
  const double h0 = m.MastHeightFromGroundWithZeroExtension.GetValue();
  const double block = m.HeightOfStartingBlock.GetValue();
  if (h0 == kNoValue || block == kNoValue) return GetInvalidCoord();
  const double in = m.MastCentreInFromSidePlate.GetValue();
  // The across value alone changes sign for the right mast; the axis added below keeps the same
  // sign on both sides.
  const C3DCoord p{side == eLeftMast ? in : -in, m.MastCentreBackToScreedTrailingEdge.GetValue(), h0 - block};
  return p + axis * m.MastExtension.GetValue();
}

C3DCoord GetTargetOffsetAlongMast(const C3DCoord& axis) {
  if (!OffsetsKnown()) return GetInvalidCoord();
  const CPavingKeys& k = GetPavingKeys();
  const double tool = k.PaverMastTopToMeasureUpTool.GetValue();
  const double target = k.PaverMastTopToLurdoCentre.GetValue();
  // Both offsets count from the mast top, so from the tool the target lies target - tool along:
  // 0.2 - 0.12 = 0.08. Measured to the target centre, the distance stays 0.
  double along = 0;
  switch (k.PaverMastHeightMeasureTo.GetValue()) {
    case eToMeasureUpTool: along = target - tool; break;
    case eToMastTop: along = target; break;
    default: break;
  }
  return axis * along;
}

C3DCoord GetMastTopPosition(int side) {
  if (!OffsetsKnown()) return GetInvalidCoord();
  const CPavingKeys& k = GetPavingKeys();
  const C3DCoord axis = GetMastAxisAtMeasureUp(side);
  const C3DCoord p = GetMastMeasuredPoint(side, axis);
  // Runs back from the measured point to the top, hence the minus signs; measured to the mast top,
  // the two points coincide.
  double along = 0;
  switch (k.PaverMastHeightMeasureTo.GetValue()) {
    case eToMeasureUpTool: along = -k.PaverMastTopToMeasureUpTool.GetValue(); break;
    case eToTargetCentre: along = -k.PaverMastTopToLurdoCentre.GetValue(); break;
    default: break;
  }
  if (p == GetInvalidCoord()) return p;
  return p + axis * along;
}

C3DCoord GetReferenceFromTarget(int side) {
  if (!OffsetsKnown()) return GetInvalidCoord();
  const C3DCoord axis = GetMastAxisAtMeasureUp(side);
  const C3DCoord p = GetMastMeasuredPoint(side, axis);
  const C3DCoord t = GetTargetOffsetAlongMast(axis);
  // An absent measured point gives -1e308 in each member, as callers have always seen it.
  if (p == GetInvalidCoord()) return C3DCoord{-kNoValue, -kNoValue, -kNoValue};
  return C3DCoord{-(p.x + t.x), -(p.y + t.y), -(p.z + t.z)};
}

double GetTowArmSpanAtTarget(int side) {
  const CPavingKeys& k = GetPavingKeys();
  const CPavingKeys::CMastKeys* m = MastKeys(side);
  if (!m) return 0;
  const C3DCoord axis = GetMastAxisAtMeasureUp(side);
  const C3DCoord t = GetTargetOffsetAlongMast(axis);
  // Across shift from the mast's foot to the target. The left mast subtracts it and the right one
  // adds it, because their x directions are mirrored. With d 3, tow 0.2 and across -0.02483 the
  // left span is 3 + 2 * 0.22483 = 3.44967.
  const double across = m->MastExtension.GetValue() * axis.x + t.x;
  const double d = k.PaverDistanceBetweenOuterEdgesOfTowArms.GetValue();
  const double tow = m->MastCentreInToOuterEdgeOfTowArm.GetValue();
  return side == eLeftMast ? d + 2 * (tow - across) : -(d + 2 * (tow + across));
}

double GetScreedWidthFromTowArms() {
  const CPavingKeys& k = GetPavingKeys();
  const double d = k.PaverDistanceBetweenOuterEdgesOfTowArms.GetValue();
  const double leftIn = k.PaverLeftMast.MastCentreInFromSidePlate.GetValue();
  const double leftTow = k.PaverLeftMast.MastCentreInToOuterEdgeOfTowArm.GetValue();
  const double rightIn = k.PaverRightMast.MastCentreInFromSidePlate.GetValue();
  const double rightTow = k.PaverRightMast.MastCentreInToOuterEdgeOfTowArm.GetValue();
  auto known = [](std::initializer_list<double> values) {
    for (double v : values)
      if (v == kNoValue) return false;
    return true;
  };
  double width;
  // Position 3 adds the two sides' own figures; 1 and 2 count the one mast's side twice, as in 3 +
  // 2 * (0.3 + 0.2) = 4. The known() tests come first, so that no 1e308 enters a sum.
  switch (k.PaverMastPosition.GetValue()) {
    case 3:
      if (!known({leftIn, leftTow, rightIn, rightTow, d})) return 0;
      width = d + (leftIn + leftTow) + (rightIn + rightTow);
      break;
    case 1:
      if (!known({leftIn, leftTow, d})) return 0;
      width = d + 2 * (leftIn + leftTow);
      break;
    case 2:
      if (!known({rightIn, rightTow, d})) return 0;
      width = d + 2 * (rightIn + rightTow);
      break;
    default: return 0;
  }
  return width < 0 ? kNoValue : width;
}

}  // namespace kavren
