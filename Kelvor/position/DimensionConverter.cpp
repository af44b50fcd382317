/*
 * Turns blade and mast measurements into tip positions, a baseline direction and an antenna
 * vector. ConvertDimensions reads one snapshot of the inputs, calls the machine's own Compute,
 * then expresses the blade axis in the frame of the baseline that Compute left behind. The dozer
 * and grader versions pick the mast dimensions differently but share the later steps, which run in
 * a fixed order: antenna vector, validation, raising to sensor height, tips, cutting edge,
 * baseline. Validity is held in m_bValid, which StartCompute sets and later steps can only clear.
 * The geometry helpers at the end carry absent values through instead of calculating with them.
 */
#include "Kelvor/position/DimensionConverter.h"

#include <cmath>
#include <numbers>

#include "SharedLib/trace/Trace.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/MachineCodes.h"

namespace {

// An exact comparison is right here because the marker is assigned, not calculated.
bool Has(double v) { return v != kNoValue; }
double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
TraceHandle ConverterTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

const char kInvalidInDistances[] = "Invalid Left or RightAntennaInFromBladeTip, or BladeWidth setting";

// Product of two present factors; absent when either is.
double Times(double a, double b) { return Has(a) && Has(b) ? a * b : kNoValue; }
// Tests whole vectors first, so that the absent marker does not enter the products and come out as
// an ordinary-looking number.
double DotOrAbsent(const C3DCoord& a, const C3DCoord& b) {
  if (IsCoordInvalid(a) || IsCoordInvalid(b)) return kNoValue;
  return Dot(a, b);
}

}  // namespace

// With 2D masts the answer is 2 only when the right mast is fitted alone; two masts, or none, give
// 1.
int CDimensionConverterInputs::GetSensorMountSide() const {
  if (Is3D()) return MastMountingCodeForLocation(m_nMountingLocation);
  return IsRightMastFitted() && !IsLeftMastFitted() ? 2 : 1;
}

// The source is called once here just to settle the reference side, so it must be ready to run at
// construction. Sides 1, 3 and 4 measure from the left; 0 and 2 measure from the right. Later
// conversions read the source again but do not move the reference.
CStandardDimensionConverter::CStandardDimensionConverter(CInputSource source) : m_source(std::move(source)) {
  if (!m_source) m_source = [] { return ReadDimensionConverterInputs(-1); };
  const int side = m_source().GetSensorMountSide();
  m_bReferenceOnLeft = side == 1 || side == 3 || side == 4;
}

void CStandardDimensionConverter::ConvertDimensions(C3DCoord* leftTip, C3DCoord* rightTip, double* bladeWidth,
                                                    double* leftIn, double* rightIn, double* cosMinimumBladeToPitch,
                                                    double* baselineForward, C3DCoord* bladeAxis,
                                                    C3DCoord* antennaVector) {
  m_inputs = m_source();
  *bladeWidth = m_inputs.m_dBladeWidth;
  *cosMinimumBladeToPitch =
      std::cos(Radians(m_inputs.IsCuttingEdgeCorrectionAllowed() ? m_inputs.m_dMinimumBladeToPitchAngle : 30.0));
  // Must come before the two ExpressInFrame calls, since it sets the m_baseline they use. The
  // inputs must already be stored, because the machine versions read them through Inputs().
  Compute(leftTip, rightTip, leftIn, rightIn, antennaVector);
  // Forward takes the place of the up argument, so the frame's z is baseline x forward. For a
  // baseline of (0.8, 0.6, 0) that gives z = (0, 0, 1) and y = (-0.6, 0.8, 0), hence a blade axis
  // of (0.8, -0.6, 0) and a forward component of 0.6.
  const C3DCoord forward{0, 1, 0};
  *bladeAxis = ExpressInFrame(C3DCoord{1, 0, 0}, m_baseline, forward);
  *baselineForward = ExpressInFrame(forward, m_baseline, forward).x;
}

void CStandardDimensionConverter::ConvertDimensionsToRecord(std::array<double, kRecordSize>* record) {
  C3DCoord left, right, axis, antenna;
  // The start values matter: a blade too narrow to compute leaves both in-distances unwritten, and
  // they are still copied into the record.
  double width = 0, leftIn = 0, rightIn = 0, cosine = 0, forward = 0;
  ConvertDimensions(&left, &right, &width, &leftIn, &rightIn, &cosine, &forward, &axis, &antenna);
  *record = {left.x, left.y,  left.z, right.x, right.y, right.z,   width,     leftIn,   rightIn,
             cosine, forward, axis.x, axis.y,  axis.z,  antenna.x, antenna.y, antenna.z};
}

bool CStandardDimensionConverter::Validate(double w, double hL, double inL, double bL, double hR, double inR,
                                           double bR) {
  const CDimensionConverterInputs& in = m_inputs;
  bool ok = true;
  if (in.Is3D()) {
    const int side = in.GetSensorMountSide();
    // Two antennas need the full triple on both sides; a single 3D sensor needs only the triple of
    // the side it is measured from.
    if ((in.IsDualGNSS() || side == 1 || side == 3 || side == 4) && !(Has(hL) && Has(inL) && Has(bL))) ok = false;
    if ((in.IsDualGNSS() || side == 2) && !(Has(hR) && Has(inR) && Has(bR))) ok = false;
  }
  // 2D masts are asked only for their in-distance here.
  if (in.IsLeftMastFitted() && !Has(inL)) ok = false;
  if (in.IsRightMastFitted() && !Has(inR)) ok = false;
  // Testing ok first ensures that both in-distances are present before they are added. The sensors
  // must be more than 1e-9 apart across the blade: a width of 4 with 2 in from each tip is
  // refused. ComputeBaseline relies on this gap for a vector it can normalise.
  if (ok && (in.IsDualGNSS() || in.HasBothMasts()) && w - 1e-9 <= inL + inR) {
    WriteTraceIfEnabled(ConverterTrace(eTraceError), "%s", kInvalidInDistances);
    ok = false;
  }
  // Only ever clears the flag, so a fault found earlier by the caller survives a successful check
  // here.
  if (!ok) m_bValid = false;
  return ok;
}

// Changes the local heights from mast top to target centre or antenna phase centre. It runs after
// AntennaVector, which therefore uses mast top heights, and before the tips and baseline, which
// need the sensor heights. 2D masts get no offset.
void CStandardDimensionConverter::RaiseToSensorHeight(double* hL, double* hR) const {
  const CDimensionConverterInputs& in = m_inputs;
  if (in.IsTarget()) {
    if (Has(*hL)) *hL += in.m_dTargetOffset;
    if (Has(*hR)) *hR += in.m_dTargetOffset;
    return;
  }
  if (!in.IsGNSS()) return;
  switch (in.GetSensorMountSide()) {
    case 1:
      *hL += in.m_dAntenna1OffsetZ;
      // With the sensor on side 1, antenna 1 belongs to the left mast and antenna 2 to the right
      // one.
      if (in.IsDualGNSS() || in.m_nCurrentRightMastType != 0) *hR += in.m_dAntenna2OffsetZ;
      break;
    // A sensor mounted on the right alone is antenna 1, so the right height takes the first
    // offset.
    case 2: *hR += in.m_dAntenna1OffsetZ; break;
    case 3:
    case 4: *hL += in.m_dAntenna1OffsetZ; break;
    default: break;
  }
}

// Places the reference side's tip relative to its sensor and puts the other tip one blade width
// away along x. With a 3D sensor on the left, width 4, in 0.5, back 0.3 and height 2, the left tip
// is (-0.5, 0.3, -2) and the right tip (3.5, 0.3, -2).
void CStandardDimensionConverter::ComputeTips(double w, double hL, double inL, double bL, double hR, double inR,
                                              double bR, C3DCoord* leftTip, C3DCoord* rightTip) const {
  const CDimensionConverterInputs& in = m_inputs;
  // For 2D masts the height counts only with at least one electric mast, no laser receiver mast
  // and vertical guidance method 10. A converter using the default source passes -1 and so never
  // meets this.
  const bool liftLinked = in.HasElectricMastsOnly() &&
                          (in.m_nCurrentLeftMastType == 1 || in.m_nCurrentRightMastType == 1) &&
                          in.m_nVerticalGuidanceMethod == 10;
  const bool heightApplies = in.Is3D() || liftLinked;
  if (m_bReferenceOnLeft) {
    *leftTip = C3DCoord{-inL, in.IsLeftMastFitted() ? 0.0 : bL, heightApplies ? -hL : 0.0};
    *rightTip = *leftTip + C3DCoord{w, 0, 0};
  } else {
    *rightTip = C3DCoord{inR, in.IsRightMastFitted() ? 0.0 : bR, heightApplies ? -hR : 0.0};
    *leftTip = *rightTip - C3DCoord{w, 0, 0};
  }
}

// Moves both tips by the same vector, which keeps the blade's width and direction. Angle 0 is
// straight down and 90 straight forward: with depth 0.2, angle 60, current hole 3 and reference
// hole 1, the angle is 60 + 30 = 90 and the shift (0, 0.2, 0).
void CStandardDimensionConverter::CorrectCuttingEdge(int currentHole, int referenceHole, C3DCoord* leftTip,
                                                     C3DCoord* rightTip) const {
  const CDimensionConverterInputs& in = m_inputs;
  const double d = in.m_dCuttingEdgeDepth;
  if (!in.IsCuttingEdgeCorrectionAllowed() || d == 0 || !Has(d) || !Has(in.m_dCuttingEdgeAngle)) return;
  // Each bolt hole away from the reference hole turns the cutting edge by 15 degrees.
  const double angle = Radians(in.m_dCuttingEdgeAngle + 15.0 * (currentHole - referenceHole));
  const C3DCoord shift{0, d * std::sin(angle), -d * std::cos(angle)};
  *leftTip = *leftTip + shift;
  *rightTip = *rightTip + shift;
}

void CStandardDimensionConverter::ComputeBaseline(double w, double hL, double inL, double bL, double hR, double inR,
                                                  double bR) {
  if (m_inputs.IsDualGNSS() || m_inputs.HasBothMasts()) {
    // Points from the left sensor to the right one. Back distances grow rearwards, hence left
    // minus right for y. Width 5, 0.5 in on both sides, equal backs and heights of 2 and 5 give
    // (4, 0, 3), normalised to (0.8, 0, 0.6).
    C3DCoord v{w - inL - inR, bL - bR, hR - hL};
    v.Normalise();
    m_baseline = v;
  } else {
    // One sensor gives no second point, so the baseline is taken along the blade.
    m_baseline = C3DCoord{1, 0, 0};
  }
}

C3DCoord CStandardDimensionConverter::AntennaVector(double w, double hL, double inL, double bL, double hR, double inR,
                                                    double bR) {
  C3DCoord v = GetInvalidCoord();
  if (Has(w) && Has(inL) && Has(inR)) v.x = w - (inL + inR);
  if (Has(bL) && Has(bR)) v.y = bL - bR;
  if (Has(hL) && Has(hR)) v.z = hR - hL;
  return v;
}

bool CStandardDimensionConverter::StartCompute(C3DCoord* leftTip, C3DCoord* rightTip, double* leftIn, double* rightIn,
                                               C3DCoord* antennaVector) {
  const double w = m_inputs.m_dBladeWidth;
  // Written as "at least" so that a width that is not a number also fails.
  m_bValid = w >= 1e-9;
  if (!m_bValid) return false;
  *leftTip = C3DCoord{0, 0, 0};
  *rightTip = C3DCoord{w, 0, 0};
  // Resets the last round's direction, because Compute may return before it reaches
  // ComputeBaseline.
  m_baseline = C3DCoord{1, 0, 0};
  *leftIn = kNoValue;
  *rightIn = kNoValue;
  *antennaVector = GetInvalidCoord();
  return true;
}

// ---- Dozer ----

void CDozerStandardDimensionConverter::Compute(C3DCoord* leftTip, C3DCoord* rightTip, double* leftIn, double* rightIn,
                                               C3DCoord* antennaVector) {
  const CDimensionConverterInputs& in = Inputs();
  const double w = in.m_dBladeWidth;
  if (!StartCompute(leftTip, rightTip, leftIn, rightIn, antennaVector)) return;
  // Without a 3D sensor or both 2D masts, the result stays valid with the default tips: left at
  // the origin, right one blade width along x.
  if (!in.Is3D() && !in.HasBothMasts()) return;

  using S = CDimensionConverterInputs;
  CDimensionConverterInputs::CMastTriple left, right;  // absent
  const int location = in.m_nMountingLocation;
  // Locations 3 and 7 feed the centre mast in as the left one, and location 6 as the right one, so
  // the shared steps need to know only two sides.
  if (in.m_nCurrentLeftMastType != 0) left = in.m_aMasts[location == 3 || location == 7 ? S::eCentre : S::eLeft][0];
  if (in.m_nCurrentRightMastType != 0) right = in.m_aMasts[location == 6 ? S::eCentre : S::eRight][0];
  // Location 4 reads the left dimensions even when no left mast type is set.
  if (location == 4) left = in.m_aMasts[S::eLeft][0];
  double hL = left.m_dHeight, inL = left.m_dIn, bL = left.m_dBack;
  double hR = right.m_dHeight, inR = right.m_dIn, bR = right.m_dBack;
  *leftIn = inL;
  *rightIn = inR;
  *antennaVector = AntennaVector(w, hL, inL, bL, hR, inR, bR);
  // The in-distances and antenna vector are already written by now, so the caller receives them
  // even when the check fails; the tips stay at their defaults.
  if (!Validate(w, hL, inL, bL, hR, inR, bR)) return;
  RaiseToSensorHeight(&hL, &hR);
  ComputeTips(w, hL, inL, bL, hR, inR, bR, leftTip, rightTip);
  // The dozer path has no bolt holes, and equal hole numbers add no 15 degree steps to the entered
  // angle.
  CorrectCuttingEdge(0, 0, leftTip, rightTip);
  ComputeBaseline(w, hL, inL, bL, hR, inR, bR);
}

// ---- Grader ----

int CGraderStandardDimensionConverter::GetStatus() const {
  if (m_bValid) return 1;
  // 11 means the chosen hole is undefined while another one is defined; with no hole defined at
  // all, Compute sets the flag back and the answer is 10.
  return m_bBoltHoleUsable ? 10 : 11;
}

void CGraderStandardDimensionConverter::Compute(C3DCoord* leftTip, C3DCoord* rightTip, double* leftIn, double* rightIn,
                                                C3DCoord* antennaVector) {
  const CDimensionConverterInputs& in = Inputs();
  const double w = in.m_dBladeWidth;
  if (!StartCompute(leftTip, rightTip, leftIn, rightIn, antennaVector)) return;
  // Clears validity without returning, so the tips are still computed for a caller that reads
  // them.
  if (!in.Is3D() && !Has(in.m_dAFrameDistance)) m_bValid = false;
  if (!in.Is3D() && !in.HasMasts()) return;
  if (in.m_bAutoControlsPossible && in.m_dValvePivotDistance == 0) m_bValid = false;

  int hole = 1, reference = 1;
  // A single sensor at location 4 with no masts does not depend on the bolt hole. It and the
  // miller planer skip the lookup and use hole 1 for both numbers.
  const bool cabMountedSingle = in.Is3D() && in.m_nMountingLocation == 4 && !in.IsDualGNSS() &&
                                in.m_nCurrentLeftMastType == 0 && in.m_nCurrentRightMastType == 0;
  if (!cabMountedSingle && in.m_nMachineType != eMillerPlaner) {
    hole = in.m_nCurrentBoltHole;
    reference = in.m_nReferenceBoltHole;
    // The range test must stay ahead of the array access: hole 0 would otherwise index -1.
    const bool defined = hole >= 1 && hole <= CDimensionConverterInputs::kBoltHoles && in.m_abBoltHoleDefined[hole - 1];
    m_bBoltHoleUsable = defined;
    if (!defined) {
      bool anyDefined = false;
      for (bool d : in.m_abBoltHoleDefined) anyDefined = anyDefined || d;
      if (anyDefined) {
        WriteTraceIfEnabled(ConverterTrace(eTraceInfo), "No grader bolt hole selected");
      } else {
        WriteTraceIfEnabled(ConverterTrace(eTraceError), "No grader bolt hole dimensions entered");
        m_bBoltHoleUsable = true;
      }
      m_bValid = false;
      return;
    }
  }

  using S = CDimensionConverterInputs;
  CDimensionConverterInputs::CMastTriple left, right;  // absent
  const int location = in.m_nMountingLocation;
  if (location == 1 || location == 4 || location == 5) left = in.m_aMasts[S::eLeft][hole - 1];
  if (location == 2 || location == 5) right = in.m_aMasts[S::eRight][hole - 1];
  double hL = left.m_dHeight, inL = left.m_dIn, bL = left.m_dBack;
  double hR = right.m_dHeight, inR = right.m_dIn, bR = right.m_dBack;
  // A side that was not read leaves the components it feeds absent, as on the dozer.
  *antennaVector = AntennaVector(w, hL, inL, bL, hR, inR, bR);
  if (location == 0) inL = inR = kNoValue;
  if (location == 4) inR = kNoValue;
  *leftIn = inL;
  *rightIn = inR;
  if (!Validate(w, hL, inL, bL, hR, inR, bR)) return;
  RaiseToSensorHeight(&hL, &hR);
  // Stricter than Validate, since each sensor must lie within its own half of the blade. With
  // width 4 and in-distances 1 and 2, the sum of 3 passes there, but 2 is not less than half the
  // width and is refused here.
  if ((in.IsDualGNSS() || in.HasBothMasts()) && (w / 2 <= inL || w / 2 <= inR)) {
    WriteTraceIfEnabled(ConverterTrace(eTraceError), "%s", kInvalidInDistances);
    m_bValid = false;
    return;
  }
  ComputeTips(w, hL, inL, bL, hR, inR, bR, leftTip, rightTip);
  CorrectCuttingEdge(hole, reference, leftTip, rightTip);
  ComputeBaseline(w, hL, inL, bL, hR, inR, bR);
}

// ---- Geometry ----

C3DCoord ExpressInFrame(const C3DCoord& v, const C3DCoord& axis, const C3DCoord& up) {
  // The axis is used as given, so it must be a unit vector for the components to be true lengths.
  // If only up is absent, x is still returned while y and z are absent.
  const C3DCoord& p = axis;
  C3DCoord n = IsCoordInvalid(p) || IsCoordInvalid(up) ? GetInvalidCoord() : Cross(p, up);
  // An axis parallel to up gives a cross product near zero; it is left unscaled to avoid dividing
  // by almost nothing, and y and z then come out near zero.
  if (!IsCoordInvalid(n) && Length(n) >= 1e-9) n.Normalise();
  const C3DCoord m = IsCoordInvalid(n) || IsCoordInvalid(p) ? GetInvalidCoord() : Cross(n, p);
  return C3DCoord{DotOrAbsent(v, p), DotOrAbsent(v, m), DotOrAbsent(v, n)};
}

C3DCoord CombineBasis(const C3DCoord& a, const C3DCoord& b, const C3DCoord& c, double s, double t, double u) {
  // Works on one component at a time, so an absent x does not spoil y or z. An absent factor stays
  // absent even when multiplied by 0.
  auto one = [&](double ai, double bi, double ci) {
    const double x = Times(ai, s), y = Times(bi, t), z = Times(ci, u);
    return Has(x) && Has(y) && Has(z) ? x + y + z : kNoValue;
  };
  return C3DCoord{one(a.x, b.x, c.x), one(a.y, b.y, c.y), one(a.z, b.z, c.z)};
}

// The axis is not normalised here; with any other length than 1 the matrix is no longer a pure
// rotation.
Transform4 MakeRotationFromAxisAngle(const C3DCoord& axis, double theta) {
  const double w = std::cos(theta / 2), s = std::sin(theta / 2);
  const double x = axis.x * s, y = axis.y * s, z = axis.z * s;
  Transform4 t = IdentityMatrix4();
  t.At(0, 0) = 1 - 2 * (y * y + z * z);
  // For axis (0, 0, 1) and 90 degrees, w and z are both about 0.7071, so this entry is -1 and its
  // mirror at (1, 0) is 1: x turns towards y.
  t.At(0, 1) = 2 * (x * y - w * z);
  t.At(0, 2) = 2 * (x * z + w * y);
  t.At(1, 0) = 2 * (x * y + w * z);
  t.At(1, 1) = 1 - 2 * (x * x + z * z);
  t.At(1, 2) = 2 * (y * z - w * x);
  t.At(2, 0) = 2 * (x * z - w * y);
  t.At(2, 1) = 2 * (y * z + w * x);
  t.At(2, 2) = 1 - 2 * (x * x + y * y);
  return t;
}
