/*
 * Steps a circle fit with each usable sensor reading and turns its centre into the baseline, the
 * sensor-to-centre vector that gives the body heading. A reading first goes to the solver, which
 * refreshes m_solverBaseline and sends the status broadcast; the cycle then takes that baseline,
 * or the held one while the fit does not guide. The configuration step must run before the
 * dimension step, which uses the measure-up it loaded and discards the point buffer it restored.
 * Without a source there is no solver: the steps here are then skipped and benching is refused.
 */
#include "Kelvor/position/Single3DHexMachinePositionCalculator.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939/J1939Message.h"
#include "devices/j1939/J1939Stack.h"

namespace {

TraceHandle InfoTrace() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// A value counts only if it is neither the kNoValue marker nor a NaN or infinity, so one failed
// component makes a whole coordinate incomplete.
bool Has(double value) { return value != kNoValue && std::isfinite(value); }
bool IsComplete(const C3DCoord& c) { return Has(c.x) && Has(c.y) && Has(c.z); }

// A missing precision goes out as 0 and still takes its 4 bytes, so the solver's status starts at
// byte 8 in every broadcast.
void AppendPrecision(CJ1939Message& message, double metres) {
  const float value = Has(metres) ? static_cast<float>(metres) : 0.0f;
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);  // the wire is little-endian, as is every host we build for
  message.Append(bytes, 4);
}

}  // namespace

CSingle3DHexMachinePositionCalculator::CSingle3DHexMachinePositionCalculator(
    CCollaborators collaborators, std::shared_ptr<CArmSensorCalibration> calibration, ESource source,
    std::shared_ptr<CJ1939_Stack> stack, CExcavatorDeviceParts devices)
    : CExcavatorMachinePositionCalculator(std::move(collaborators), std::move(calibration), std::move(devices)),
      m_eSource(source),
      m_pStack(std::move(stack)) {
  // The solver has to exist before the two calls below, which load points into it and set its
  // radius. With eNoSource it stays null, hence the null checks in the other methods.
  if (source == eTotalStation) m_pSolver = std::make_unique<CQYJHexCORSolver>();
  if (source == eGNSS) m_pSolver = std::make_unique<CGPSHexCORSolver>();
  // During construction these calls reach this class's versions, not those of a subclass, so a
  // subclass with its own LoadHexMeasureUp or ReadMasterOffset has to run both steps again, in
  // this order.
  OnConfigurationChanged();
  LoadMachineDimensions();
}

CSingle3DHexMachinePositionCalculator::~CSingle3DHexMachinePositionCalculator() = default;

// ---- Messages ----

void CSingle3DHexMachinePositionCalculator::OnConfigurationChange(unsigned code, unsigned parameter) {
  // Each stored point was judged against the accuracy limit in force when it arrived, so a changed
  // limit starts a new set of points.
  if ((code == 40 || code == 41) && m_pSolver) m_pSolver->Reset();
  CExcavatorMachinePositionCalculator::OnConfigurationChange(code, parameter);
}

void CSingle3DHexMachinePositionCalculator::OnSimpleUIEvent(unsigned code, unsigned parameter) {
  if (code == 123 && m_pSolver) m_pSolver->Reset();
  CExcavatorMachinePositionCalculator::OnSimpleUIEvent(code, parameter);
}

void CSingle3DHexMachinePositionCalculator::ProcessMessage(
    std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  // The payload is read here before it is moved into the base call at the end.
  if (payload && payload->GetKind() == kSnapshotNotification && m_pSolver) {
    CFileCE file(4096);
    // A report that cannot be written leaves the snapshot without it.
    if (file.OpenFile(kReportPath, CFileCE::modeCreate | CFileCE::modeWrite)) {
      m_pSolver->WriteReport(file);
      file.Close();
    }
  }
  CExcavatorMachinePositionCalculator::ProcessMessage(std::move(payload));
}

void CSingle3DHexMachinePositionCalculator::OnGPSPositionData(const CGPSPositionData& record) {
  // Averaged records (an arm-position average) and the other antennas do not step the fit.
  if (m_eSource == eGNSS && record.GetStatus() != eSensorDataAveraged &&
      record.GetComponentId() == GetGNSS().GetFirstComponent()) {
    // The estimates are in millimetres and the limit in metres: 12 becomes 0.012. A value equal to
    // the limit still passes. A bad record is not dropped here but handed on with its flag, so
    // that the solver can count it and the broadcast still goes out.
    const double limit = GetGNSS().GetAccuracyLimit();
    const bool bad = !IsComplete(record.m_position) || record.m_wErrorEstimate1 / 1000.0 > limit ||
                     record.m_wErrorEstimate2 / 1000.0 > limit;
    // Set before the solver step, because that step sends the broadcast that carries these two
    // figures.
    m_dLastHorizontalPrecision = record.m_wErrorEstimate1 / 1000.0;
    m_dLastVerticalPrecision = record.m_wErrorEstimate2 / 1000.0;
    StepSolverWithGNSS(record.m_position, bad);
  }
  // Stored and cycled after the step, so that the cycle this record triggers uses its baseline.
  CExcavatorMachinePositionCalculator::OnGPSPositionData(record);
}

void CSingle3DHexMachinePositionCalculator::OnTotalStationReadingReceived(const CQYJSensorData& reading) {
  if (m_eSource != eTotalStation) return;
  const bool bad = !IsComplete(reading.m_sensor) || reading.m_nStatusCode < 12;
  StepSolverWithTotalStation(reading, bad);
}

// ---- Solver steps ----

void CSingle3DHexMachinePositionCalculator::StepSolverWithGNSS(const C3DCoord& position, bool bad) {
  // The point goes in first, so that InGuidance below already reflects what this reading did to
  // the fit. The baseline points from the sensor to the centre and is in metres; outside Guidance,
  // or with an incomplete position, it becomes invalid and TakeMasterPosition falls back on the
  // held one.
  m_pSolver->AddPosition(position, bad);
  m_solverBaseline =
      InGuidance() && IsComplete(position) ? m_pSolver->GetCentreWithOffset() - position : GetInvalidCoord();
  SendStatusBroadcast();
}

void CSingle3DHexMachinePositionCalculator::StepSolverWithTotalStation(const CQYJSensorData& reading, bool bad) {
  m_pSolver->AddTrackingReading(reading, bad);
  m_solverBaseline = InGuidance() && IsComplete(reading.m_sensor) ? m_pSolver->GetCentreWithOffset() - reading.m_sensor
                                                                  : GetInvalidCoord();
  SendStatusBroadcast();
}

void CSingle3DHexMachinePositionCalculator::SendStatusBroadcast() {
  if (!m_pStack || !m_pSolver) return;
  CJ1939Message& message = m_statusMessage;
  // The message is a reused member, so the bytes of the previous step must go before new ones are
  // appended.
  message.Clear();
  m_pStack->InitMessageHeader(message, kStatusPGN, J1939::kGlobalAddress);
  // Receivers find the fields by position: vertical precision, horizontal precision, then the
  // solver's own status. A total station has no such figures here, so both go out as 0.
  AppendPrecision(message, m_eSource == eGNSS ? m_dLastVerticalPrecision : kNoValue);
  AppendPrecision(message, m_eSource == eGNSS ? m_dLastHorizontalPrecision : kNoValue);
  m_pSolver->AppendStatus(message);
  // Refused while the previous transfer still runs: the next step sends newer figures.
  m_pStack->SendBroadcast(message);
}

// ---- Dimension step ----

void CSingle3DHexMachinePositionCalculator::OnConfigurationChanged() {
  CExcavatorMachinePositionCalculator::OnConfigurationChanged();
  // Starts from an empty record, so that no value of an earlier measure-up survives a reload.
  m_measureUp = CHexMeasureUp();
  LoadHexMeasureUp(&m_measureUp);
  if (InfoTrace().IsEnabled()) {
    WriteTrace(InfoTrace(), "Single 3D Hex Measureup Report:");
    Dump(m_measureUp, InfoTrace());
  }
  m_bCORFromSensors = m_eSource == eTotalStation
                          ? ReadBool(ESection::eDimensions, regid::Dimensions::Single3DQYJCORFromSensors)
                          : ReadBool(ESection::eDimensions, regid::Dimensions::Single3DGPSCORFromSensors);
  RestoreSavedBuffer();
}

void CSingle3DHexMachinePositionCalculator::RestoreSavedBuffer() {
  if (!m_pSolver) return;
  const std::string text = ReadStoreText(CHexCORSolver::kBufferKey);
  if (text.empty()) return;
  std::vector<C3DCoord> points;
  std::string reason;
  // The decoder is held to the number of points the solver can take, with a negative maximum
  // counted as 0. If decoding fails, the solver is left untouched and only a warning is written.
  if (!DecodePositionBuffer(text, static_cast<size_t>(std::max(m_pSolver->GetMaximumPointCount(), 0)), &points,
                            &reason)) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "Circle fit: the saved position buffer is ignored: %s", reason.c_str());
    return;
  }
  m_pSolver->LoadPoints(points);
  // Set only once points were really loaded. Otherwise LoadMachineDimensions would also reset a
  // fit made of live readings whenever the measure-up is incomplete.
  m_bRestoredBuffer = true;
}

void CSingle3DHexMachinePositionCalculator::LoadMachineDimensions() {
  CExcavatorMachinePositionCalculator::LoadMachineDimensions();
  // Cleared first, so that an unusable measure-up or a failed conversion leaves no vectors from
  // the previous dimensions.
  m_bodyBaseline = m_boomPivotOffset = GetInvalidCoord();
  const double halfWidth = m_config.m_dimensions.m_dHalfBoomPivotWidth;
  const C3DCoord offset = ReadMasterOffset();
  const bool usable = m_pSolver && !IsIncomplete(m_measureUp, true) && Has(halfWidth) && IsComplete(offset);
  if (usable && InfoTrace().IsEnabled())
    WriteTrace(InfoTrace(), m_eSource == eTotalStation ? "ZWJ Master Offset = %.151g" : "GPS Master Offset = %.151g",
               offset.z);
  const std::optional<CSingleMastConversion> conversion =
      usable ? ConvertSingleMast(m_measureUp, offset, halfWidth, InfoTrace()) : std::nullopt;
  if (conversion) {
    m_bodyBaseline = conversion->m_mastToCOR;
    m_boomPivotOffset = conversion->m_sensorToBoomPivotCentre;
    m_heldBaseline = conversion->m_check;
    // Has to come before Normalise, which makes the length 1: a mast-to-centre vector of (1.2,
    // -1.5, 0) gives a radius of 1.921 m here.
    m_pSolver->SetMeasuredRadius(Length(m_bodyBaseline));
    // The reset below already throws the restored points away, so the check at the end need not do
    // it again.
    m_bRestoredBuffer = false;
    m_pSolver->Reset();
    // Both are normalised whatever the other gives: a baseline too short to have a direction
    // (the centre of rotation straight below the mast) still leaves the held one a unit vector.
    const bool bodyHasDirection = m_bodyBaseline.Normalise();
    const bool heldHasDirection = m_heldBaseline.Normalise();
    if (!bodyHasDirection || !heldHasDirection) {
      // Either failure drops both body vectors, while the radius and the restarted fit stay as set
      // above.
      m_bodyBaseline = m_boomPivotOffset = GetInvalidCoord();
    }
  }
  // An incomplete measure-up leaves the fit as it was, except a buffer just restored from the
  // settings: it would give a centre of rotation where the machine stood when it was saved.
  if (m_bRestoredBuffer) {
    m_bRestoredBuffer = false;
    m_pSolver->Reset();
  }
}

void CSingle3DHexMachinePositionCalculator::LoadHexMeasureUp(CHexMeasureUp* record) const {
  // Only the value 1 selects the left measure-up; any other value reads the right one.
  if (ReadByte(ESection::eDimensions, regid::Dimensions::CurrentMastMountingLocation) == 1) {
    LoadLeftMeasureUp(record);
  } else {
    LoadRightMeasureUp(record);
  }
}

C3DCoord CSingle3DHexMachinePositionCalculator::ReadMasterOffset() const {
  if (m_eSource == eTotalStation) return C3DCoord{0, 0, GetMastTopToTargetOffset()};
  if (m_eSource == eGNSS) return GetMastTopToPhaseCentre(1);
  return GetInvalidCoord();
}

// ---- The cycle ----

std::shared_ptr<CMachinePosition> CSingle3DHexMachinePositionCalculator::CalculatePosition(
    DWORD now, CMachinePositionStatus& status, bool benchFlag) {
  // The base runs first because the up axis used below comes from this cycle's record. A GNSS fix
  // steps the solver before its cycle, so the normal set here takes effect at the next step.
  std::shared_ptr<CMachinePosition> record =
      CExcavatorMachinePositionCalculator::CalculatePosition(now, status, benchFlag);
  if (!m_pSolver) return record;
  // The body's own up axis fixes the swing plane only once a fit from the points has reached
  // Guidance on a position good enough to trust the body's attitude.
  if (record && status.IsHighAccuracy() && InGuidance() && m_bCORFromSensors) {
    m_pSolver->SetPlaneNormal(record->LeftMastUnitVector);
  } else {
    // An invalid normal withdraws an earlier one, and the fit goes back to the plane of its own
    // points.
    m_pSolver->SetPlaneNormal(GetInvalidCoord());
  }
  return record;
}

int CSingle3DHexMachinePositionCalculator::StartBench(const CRequest& request) {
  // Refused before the base class is asked, so no bench starts on a heading that comes only from a
  // held baseline.
  if (!InGuidance()) return kBenchBeforeGuidance;
  return CExcavatorMachinePositionCalculator::StartBench(request);
}

int CSingle3DHexMachinePositionCalculator::CalculateBench(int minimumCount, int minimumPositions,
                                                          std::vector<CBenchCluster>* clusters) {
  if (!InGuidance()) return kBenchBeforeGuidance;
  return CExcavatorMachinePositionCalculator::CalculateBench(minimumCount, minimumPositions, clusters);
}

void CSingle3DHexMachinePositionCalculator::UpdateSensorStatuses(CMachinePositionStatus& status) {
  CExcavatorMachinePositionCalculator::UpdateSensorStatuses(status);
  // Reports 3 outside Guidance even while the held baseline still supplies a heading, so a lost
  // centre of rotation shows in the status.
  status.ReportSensorStatus(ePosSensorCentreOfRotation, InGuidance() ? 1 : 3);
}

void CSingle3DHexMachinePositionCalculator::TakeMasterPosition() {
  CExcavatorMachinePositionCalculator::TakeMasterPosition();
  // The baseline of a single sensor is the solver's, not a second antenna's.
  m_baseline = m_solverBaseline;
  // Without a master position the held baseline is neither updated nor used.
  if (!IsComplete(m_masterPosition)) return;
  if (IsComplete(m_baseline)) {
    m_heldBaseline = m_baseline;
  } else {
    // Keeps the heading when the fit restarts. Until a first complete baseline arrives, this is
    // the unit vector left by the dimension step, so its direction has meaning but its length does
    // not.
    m_baseline = m_heldBaseline;
  }
}

void CSingle3DHexMachinePositionCalculator::TakeAveragedMasterPosition() {
  m_dwCycleTime = m_dwDeviceTime = GetCurrentTickCount();
  bool hasData = false;
  C3DCoord averaged = GetInvalidCoord();
  if (m_eSource == eGNSS) {
    const CGPSPositionData& store = GetMasterAveraged();
    // The mean is taken only when there are samples; with none, averaged stays invalid.
    hasData = store.m_average.m_dwCount > 0;
    if (hasData) averaged = store.m_average.GetMean();
  } else if (m_eSource == eTotalStation) {
    const CQYJSensorData& store = GetTotalStationAveraged();
    hasData = store.m_averager.GetCount() > 0;
    if (hasData) averaged = store.m_averager.GetMean();
  } else {
    return;
  }
  // Without samples the baseline keeps its earlier value, while the master position below becomes
  // invalid.
  if (hasData) m_baseline = InGuidance() ? m_pSolver->GetCentre() - averaged : GetInvalidCoord();
  m_masterPosition = averaged;
}

void CSingle3DHexMachinePositionCalculator::AddOutlinePoints(CExcavatorMachinePosition& position) {
  if (!m_pSolver) return;
  const C3DCoord cor = m_pSolver->GetCentreWithOffset();
  if (!IsComplete(m_masterPosition) || !IsComplete(m_baseline) || !IsComplete(cor) || !Has(position.MachOrientation))
    return;
  const double distance = m_config.m_dimensions.m_dCounterweightDistance;
  if (!Has(distance)) return;
  // The master mirrored across the body's centre line (through the COR, along the heading).
  const double e = -std::cos(position.MachOrientation), f = std::sin(position.MachOrientation);
  const C3DCoord& m = m_masterPosition;
  // l is the master's signed distance from the centre line, positive to the left. At heading 0, a
  // master 1.2 m left of the centre gives l = 1.2, and its mirror lands 2.4 m further right, at
  // +1.2.
  const double l = (m.x - cor.x) * e + (m.y - cor.y) * f;
  const C3DCoord mirror{m.x - 2 * l * e, m.y - 2 * l * f, m.z};
  const C3DCoord& left = position.LeftPosition;
  const C3DCoord& right = position.RightPosition;
  // Runs from the midpoint of the master and its mirror, which lies on the centre line, to the
  // midpoint of the two tips.
  C3DCoord d{(left.x + right.x) / 2 - (m.x + mirror.x) / 2, (left.y + right.y) / 2 - (m.y + mirror.y) / 2,
             (left.z + right.z) / 2 - m.z};
  const double length = Length(d);
  // Too short a vector is left as it is, which avoids a division by zero and puts both corners
  // practically on the master and its mirror.
  if (length >= 1e-9) d = d * (1 / length);
  // The shift away from the bucket follows the 3D direction, so its horizontal part is shorter
  // when d slopes: 2 m along (0, 0.8, -0.6) moves the corner 1.6 m. The count is tested before
  // each point, as the first may take the last free place.
  if (position.m_nOutlinePointCount < 9) position.AppendOutlinePoint(m.x - distance * d.x, m.y - distance * d.y);
  if (position.m_nOutlinePointCount < 9)
    position.AppendOutlinePoint(mirror.x - distance * d.x, mirror.y - distance * d.y);
}
