#pragma once
// "Calibrate Mold" on a kerb-and-gutter machine: the daily measure-up. The dialog reports how well
// the stored daily measure-up agrees with the installation and the mould measure-ups; its
// "Calibrate" key runs a wizard that checks the devices, stops the total station, zeroes the
// dual-axis tilt sensor on the level machine, fetches the six daily observations from the total
// station's scratchpad and stores them as the daily points. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "Kavren/kerb/CalibrateGrunoRequest.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/ui/entries/Entry.h"
#include "devices/framework/Request.h"
#include "devices/totalstation/ScratchPad.h"

class CCalibrationMeasureupSolution;
class CWnd;

namespace kavren::setup {

// The report of the current calibration: the current mould, "OK" or "Insufficient", and the
// sideshift at calibration time in display units ("N/A" without one). solution may be null.
std::string MeasureupReportText(const CCalibrationMeasureupSolution* solution);

// The six daily points as a scratchpad gives them, observation order 3, 4, 5 (mould points 1 to
// 3), 1 (body), 0 (front target strike), 2 (rear target strike, with the sideshift).
struct CDailyMeasureup {
  UINT m_nMessage = 0;  // the refusal's text; 0 when the points are usable
  C3DCoord m_mold[3];
  C3DCoord m_body, m_front, m_rear;
};
constexpr size_t kDailyObservations = 6;
CDailyMeasureup EvaluateDailyMeasureup(const CScratchPad* scratchPad);

// The mould check: the side lengths of the daily mould triangle against the current mould's, each
// within the tolerance (strictly). False without a current mould.
bool CheckMoldAgreement(const C3DCoord& p1, const C3DCoord& p2, const C3DCoord& p3);
// Both checks on the given points: 0 when they pass, else the warning's text (414, 415, 416),
// logged.
UINT DailyAgreementMessage(const CDailyMeasureup& points);
// Both checks on the stored daily points; shows the warning when they do not pass. True when
// they pass: the total station's start runs it first.
bool RunDailyMeasureupCheck();

// Writes the six daily points in one revision.
void WriteDailyMeasureup(const CDailyMeasureup& points);

// The configuration menu's "Calibrate Mold": the dialog, modal; its result.
int ShowCalibrationMeasureup(CWnd* parent = nullptr);

// The paver's mast slope sensor calibration as a dialog entry: on proceed it asks the sensor
// (device 72 left, 73 right) for its null points against the reference pitch and cross slope
// (radians, read when the request is built), shows "Calibrating..." while it waits, and writes
// the side's two offsets in one revision when the sensor answers them; a failure tells the
// operator why and holds the dialog.
std::unique_ptr<UI::CEntry> MakeMastSlopeCalibrationEntry(LONG device, int side, std::function<double()> referencePitch,
                                                          std::function<double()> referenceCrossSlope);

}  // namespace kavren::setup
