/*
 * Holds the rules and arithmetic behind the wizard's pages: bucket names, the triangle check, the
 * angles and the texts. It works on the values passed in and opens no window. The tilt functions
 * build on each other: ApplyTipsLevelReading stores the calibration, ApplyLeftTipRaisedReading
 * compares against it to find the sensor's direction, and ApplyFinishCorrections works both
 * resulting flags into the calibration.
 */
#include "Kelvor/wizard/BucketWizardPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/text/Utf8Conversion.h"
#include "SharedLib/trace/Trace.h"

namespace {

constexpr double kNone = 1e308;
constexpr double kMinimumTipTilt = 5.0 * kPi / 180.0;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

double Horizontal(const C3DCoord& a, const C3DCoord& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void LogPoint(const char* format, const C3DCoord& p) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, format, p.x, p.y, p.z);
}

}  // namespace

// Takes the lowest free number: with BUCKET01 and BUCKET03 stored it gives BUCKET02. Two digits
// are a minimum, so BUCKET99 is followed by BUCKET100.
std::u16string MakeFreeBucketName(const std::vector<std::u16string>& storedNames) {
  for (int number = 1;; ++number) {
    char text[32];
    std::snprintf(text, sizeof text, "BUCKET%02d", number);
    const std::u16string name = Utf8ToWideString(text);
    if (std::find(storedNames.begin(), storedNames.end(), name) == storedNames.end()) return name;
  }
}

// Trims trailing white space in the caller's string before the checks, so a name of spaces counts
// as blank. Leading spaces stay. The comparison with stored names is exact, including upper and
// lower case.
EBucketNameCheck CheckBucketName(std::u16string* text, const std::u16string& loadedName,
                                 const std::vector<std::u16string>& storedNames) {
  while (!text->empty() && IsSpace(text->back())) text->pop_back();
  if (text->empty()) return EBucketNameCheck::eBlank;
  if (text->size() > kMaxBucketNameLength) return EBucketNameCheck::eTooLong;
  if (*text != loadedName && std::find(storedNames.begin(), storedNames.end(), *text) != storedNames.end())
    return EBucketNameCheck::eExists;
  return EBucketNameCheck::eAccepted;
}

CBucketPageMessage DescribeBucketNameError(EBucketNameCheck check, const std::u16string& name) {
  switch (check) {
    case EBucketNameCheck::eBlank:
      return {"Parameter Value Error", "The bucket name cannot be blank.", "Press OK to continue."};
    case EBucketNameCheck::eTooLong:
      return {"Parameter Value Error", "The bucket name cannot be longer than 100 characters.",
              "Press OK to continue."};
    case EBucketNameCheck::eExists:
      return {
          " ",
          "The bucket " + WideToUtf8String(name.data(), name.size()) + " already exists. Please choose another name.",
          "Press OK to continue."};
    case EBucketNameCheck::eAccepted: break;
  }
  return {};
}

// The test for a positive G-J comes first, so zero never reaches the division.
bool IsBucketTriangleValid(double lengthGI, double lengthGJ) {
  if (lengthGJ > 0 && std::fabs(lengthGI / lengthGJ) <= 1) return true;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "impossible bucket triangle");
  return false;
}

// Angle of the line from the centre position to the bucket pivot, measured from straight up. It
// uses horizontal distances, so the machine's heading does not matter. The sign turns negative
// when the centre lies farther from the boom pivot than the bucket pivot does: 1 m across and 1 m
// down gives 135 degrees, or -135 in that case.
double ComputeBucketPivotAngle(const CExcavatorMachinePosition& position) {
  const C3DCoord& pivot = position.BucketPivotPosition;
  const C3DCoord& centre = position.CentrePosition;
  const C3DCoord& boom = position.BoomPivotPosition;
  LogPoint("Bucket Pivot : %lf,%lf,%lf", pivot);
  LogPoint("Centre position : %lf,%lf,%lf", centre);
  LogPoint("Boom Pivot : %lf,%lf,%lf", boom);
  const double v = pivot.z - centre.z;
  const double h = Horizontal(pivot, centre);
  const double s = Horizontal(centre, boom) > Horizontal(pivot, boom) ? -1.0 : 1.0;
  return std::atan2(s * h, v);
}

double ComputeTiltAxisAngleAdjustment(double pinsAngle, double tiltAxisAngle) {
  return WrapAngle(pinsAngle - tiltAxisAngle, -kPi);
}

// A reading of 3.0 radians sets the offset flag, 0.2 clears it; the limit is 90 degrees either
// way.
bool ApplyTipsLevelReading(CBucketParameters* values, double reading) {
  if (reading == kNone) return false;
  values->TiltCalibration = reading;
  // Set from this measurement either way: a measurement repeated after Back must not keep the
  // flag of the one before.
  values->OffsetRollSensorReadings = std::fabs(reading) > kPi / 2;
  if (values->OffsetRollSensorReadings)
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "OffsetRollSensorReadings true");
  return true;
}

ETipRaisedResult ApplyLeftTipRaisedReading(CBucketParameters* values, double reading) {
  if (reading == kNone) return ETipRaisedResult::eNoReading;
  double d = reading - values->TiltCalibration;
  // Takes the short way round the circle. With calibration 3.0 and reading -3.1, d is -6.1 and
  // becomes about 0.18 radians, a tilt of 10.5 degrees in the positive direction.
  if (std::fabs(d) > kPi) d = d > 0 ? d - 2 * kPi : d + 2 * kPi;
  // Written as a negated comparison so that a reading that is not a number is refused too. Exactly
  // 5 degrees is still too small.
  if (!(std::fabs(d) > kMinimumTipTilt)) return ETipRaisedResult::eTooSmall;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "NegateRollSensorReadings %d", d > 0 ? 1 : 0);
  values->NegateRollSensorReadings = d > 0;
  return ETipRaisedResult::eAccepted;
}

// The 5.0 in the text is separate from kMinimumTipTilt, so the two must be changed together.
CBucketPageMessage DescribeTiltTooSmall() {
  char text[128];
  std::snprintf(text, sizeof text, "Bucket tilt range is too small. The bucket must be tilted at least %.1f degrees.",
                5.0);
  return {"Bucket Tilt Error", text,
          "Check that the bucket tilt sensor is mounted correctly for bucket tilt measurement.\nPress OK to continue."};
}

// The label follows the number directly, as in "0.5m", so a space has to come with the label.
std::string MakeRaiseLeftTipText(bool metres, const std::string& unitLabel) {
  const std::string low = metres ? "0.5" : "1";
  const std::string high = metres ? "1" : "2";
  return "Raise the left bucket tip " + low + unitLabel + " to " + high + unitLabel + ".";
}

// Changes the calibration only for styles 0 and 1, and only when no quick hitch bucket is given.
// With both flags set, 3.0 becomes about -0.14 and then 0.14. Run it once per measurement: the
// flags stay set, so a second run would turn 0.14 back into 3.0.
void ApplyFinishCorrections(CBucketParameters* values, const CBucketParameters& quickHitch) {
  CBucketParameters& v = *values;
  if ((v.TiltMechanismStyle != 0 && v.TiltMechanismStyle != 1) || !quickHitch.name.empty()) return;
  if (v.OffsetRollSensorReadings)
    v.TiltCalibration = v.TiltCalibration > 0 ? v.TiltCalibration - kPi : v.TiltCalibration + kPi;
  if (v.NegateRollSensorReadings) v.TiltCalibration = -v.TiltCalibration;
}
