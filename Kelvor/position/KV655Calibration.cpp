/*
 * Turns each stored reading into an offset between sensor angle and true angle, then averages the
 * offsets around the first one. The inputs are checked before any trigonometry, and a single bad
 * reading fails the whole call. The function keeps nothing between calls.
 */
#include "Kelvor/position/KV655Calibration.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"

namespace kv655 {

bool ComputeCalibrationAngle(const CKV655CalibrationObservations& readings, double pinDistance, bool invert,
                             const char* name, double* angle, std::vector<double>* perReading) {
  TraceCategory* log = GetDefaultTraceCategory();
  *angle = 0;
  const std::vector<CKV655Observation>& list = readings.m_observations;
  const double length = pinDistance;
  // An unset pin distance can arrive as a huge finite value such as 1e308, so isfinite alone would
  // let it through.
  if (!std::isfinite(length) || std::fabs(length) >= 1e307 || length == 0 || list.empty()) {
    if (name) WriteCategoryTrace(log, eTraceWarning, "No %s calibration data!", name);
    return false;
  }
  if (name)
    WriteCategoryTrace(log, eTraceInfo, "%s calibration (%d readings, length=%.15lg)", name,
                       static_cast<int>(list.size()), length);
  double reference = 0, sum = 0;
  bool first = true;
  for (const CKV655Observation& reading : list) {
    const bool extended = ReadingAngle(reading) > kExtendedMarker;
    double a = extended ? ReadingAngle(reading) - kExtendedOffset : ReadingAngle(reading);
    double h = ReadingHeight(reading);
    if (name) WriteCategoryTrace(log, eTraceDebug, "%s:%.15lg Height difference:%.15lg", name, a, h);
    if (extended) h = -h;
    // Keeps asin within its domain. This error is logged even when name is null, and *angle is
    // still 0.
    if (!std::isfinite(a) || !std::isfinite(h) || std::fabs(h) > std::fabs(length)) {
      WriteCategoryTrace(log, eTraceError,
                         "CKV655CalibrationObservations: Out of range inputs! (Height=%.15lg), (Length=%.15lg)", h,
                         length);
      return false;
    }
    double phi = std::asin(h / length);
    if (invert) a = -a;
    a = WrapAngle(a, 0);
    phi = WrapAngle(phi, 0);
    // Takes a within half a turn of phi, so the difference doesn't jump by a full turn.
    double c = WrapAngle(a, phi - kPi) - phi;
    if (extended) c -= kPi;
    if (perReading) perReading->push_back(c);
    if (first) {
      reference = WrapAngle(c, 0);
      first = false;
    } else {
      // Offsets 0.01 and -0.02 add -0.03 here, giving 0.01 - 0.03 / 2 = -0.005; the first reading
      // adds nothing but still counts in the divisor.
      sum += WrapAngle(c, reference - kPi) - reference;
    }
  }
  *angle = reference + sum / static_cast<double>(list.size());
  // Only the logged value is wrapped; callers can receive a negative angle.
  if (name)
    WriteCategoryTrace(log, eTraceInfo, "%s sensor calibration angle = %.15lg", name,
                       WrapAngle(*angle, 0) * 180.0 / kPi);
  return true;
}

}  // namespace kv655
