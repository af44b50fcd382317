/*
 * Adds the two-antenna body geometry to the excavator calculator. A configuration change reloads
 * the left and right measure-ups, and LoadMachineDimensions combines them with the antenna offsets
 * and the half boom-pivot width into the body baseline and boom pivot offset. The measure-ups must
 * therefore be loaded first. AddOutlinePoints works from the current master position and baseline
 * to place the counterweight corners.
 */
#include "Kelvor/position/Dual3DHexMachinePositionCalculator.h"

#include <cmath>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// Below this length the antennas' midpoint and the tips' midpoint count as one point.
constexpr double kShortestDirection = 1e-9;

}  // namespace

CDual3DHexMachinePositionCalculator::CDual3DHexMachinePositionCalculator(
    CCollaborators collaborators, std::shared_ptr<CArmSensorCalibration> calibration, CExcavatorDeviceParts devices)
    : CExcavatorMachinePositionCalculator(std::move(collaborators), std::move(calibration), std::move(devices)) {
  // The order matters: LoadMachineDimensions reads the measure-ups that OnConfigurationChanged
  // fills. Called from this constructor, both resolve to this class's versions.
  OnConfigurationChanged();
  LoadMachineDimensions();
}

void CDual3DHexMachinePositionCalculator::OnConfigurationChanged() {
  CExcavatorMachinePositionCalculator::OnConfigurationChanged();
  // Start from default measure-ups so that nothing of the previous configuration survives the
  // reload.
  m_leftMeasureUp = CHexMeasureUp();
  m_rightMeasureUp = CHexMeasureUp();
  LoadLeftMeasureUp(&m_leftMeasureUp);
  LoadRightMeasureUp(&m_rightMeasureUp);
  const TraceHandle info = Info();
  // What follows is reporting alone, so anything that must happen on a reload belongs above this
  // return.
  if (!info.IsEnabled()) return;
  WriteTrace(info, "Dual 3D Hex Measureup Report:");
  WriteTrace(info, "LeftMast:");
  Dump(m_leftMeasureUp, info);
  WriteTrace(info, "RightMast:");
  Dump(m_rightMeasureUp, info);
}

void CDual3DHexMachinePositionCalculator::LoadMachineDimensions() {
  CExcavatorMachinePositionCalculator::LoadMachineDimensions();
  const C3DCoord master = m_config.m_dimensions.m_masterAntennaOffset;
  const C3DCoord slave = m_config.m_dimensions.m_slaveAntennaOffset;
  const double halfWidth = m_config.m_dimensions.m_dHalfBoomPivotWidth;
  // Cleared before the checks, so that an early return leaves both absent instead of holding
  // values from earlier dimensions.
  m_bodyBaseline = GetInvalidCoord();
  m_boomPivotOffset = GetInvalidCoord();
  if (IsIncomplete(m_leftMeasureUp, false) || IsIncomplete(m_rightMeasureUp, false) || IsCoordInvalid(master) ||
      IsCoordInvalid(slave) || halfWidth == kNoValue)
    return;
  WriteTraceIfEnabled(Info(), "GPS Master Offset = %.151g", master.z);
  WriteTraceIfEnabled(Info(), "GPS Slave Offset  = %.151g", slave.z);
  const std::optional<CDualMastConversion> conversion =
      ConvertDualMast(m_leftMeasureUp, m_rightMeasureUp, master, slave, halfWidth, Info());
  if (!conversion) return;
  m_bodyBaseline = conversion->m_leftToRight;
  m_boomPivotOffset = conversion->m_leftSensorToBoomPivotCentre;
}

void CDual3DHexMachinePositionCalculator::AddOutlinePoints(CExcavatorMachinePosition& position) {
  // Without a counterweight distance (a Registry fault already) there are no corners to place.
  const double distance = m_config.m_dimensions.m_dCounterweightDistance;
  if (IsCoordInvalid(m_masterPosition) || IsCoordInvalid(m_baseline) || distance == kNoValue) return;
  const C3DCoord& m = m_masterPosition;
  const C3DCoord s = m + m_baseline;
  const C3DCoord tips = (position.LeftPosition + position.RightPosition) * 0.5;
  const C3DCoord d = tips - (m + s) * 0.5;
  // The length includes the height difference, while the offset below uses x and y alone. For d =
  // (0, 3, -4) the length is 5, and a distance of 2 moves the corners back by 2 * 3 / 5 = 1.2.
  const double l = Length(d);
  // With the tips right between the antennas there is no direction: the corners fall on the
  // antennas.
  const double ux = l >= kShortestDirection ? d.x / l : d.x;
  const double uy = l >= kShortestDirection ? d.y / l : d.y;
  // The counterweight lies behind the antennas, away from the bucket.
  const double ox = -distance * ux, oy = -distance * uy;
  // The master's corner goes first, so it is the one kept when the outline has room for a single
  // point.
  position.AppendOutlinePoint(m.x + ox, m.y + oy);
  position.AppendOutlinePoint(s.x + ox, s.y + oy);
}
