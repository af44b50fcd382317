/*
 * Turns each cycle's control errors into drive entries for the left, right and auxiliary valves,
 * and sends a zero drive to a valve that is no longer driven. AfterCalculation serves the left and
 * right valves and RunSideshift the auxiliary one; they share m_uDrivenLastCycle, one bit for each
 * valve, which tells the next cycle what must be released. While a calibration object exists the
 * left and right controllers do not run. The remaining methods answer events: they swap, reset or
 * reload the controllers, work out which automatic controls are available and enable or remove the
 * sideshift.
 */
#include "Kelvor/position/BladeControl.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"
#include "devices/valves/ControlsIndication.h"
#include "devices/valves/ValveModuleDeviceHandler.h"

namespace {

void Log(LONG level, const char* format, int value) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), level}, format, value);
}

}  // namespace

// The order left, right, auxiliary is fixed, because the control loops and
// EvaluateAutoControlsAvailability reach the sides by index. The services are held by reference
// and must outlive this object, whose destructor still calls them.
CBladeControl::CBladeControl(CFacts facts, CBladeControlServices& services)
    : m_facts(facts),
      m_services(services),
      m_sides{{eLeftValveBit, facts.m_nLeftValve, nullptr},
              {eRightValveBit, facts.m_nRightValve, nullptr},
              {eAuxValveBit, facts.m_nAuxValve, nullptr}} {
  // A drive time-out of 0 would let a module keep the last drive for good.
  if (m_facts.m_dwDriveTimeoutMs == 0) m_facts.m_dwDriveTimeoutMs = kDefaultDriveTimeoutMs;
}

// Ends in a fixed order: the calibration is cancelled before it is deleted, positions are resumed
// only if this object suspended them, and valves still driven get a zero drive rather than running
// on until the time-out.
CBladeControl::~CBladeControl() {
  if (m_pCalibration) {
    m_pCalibration->Cancel();
    m_pCalibration.reset();
  }
  if (m_bPositionsSuspended) {
    m_bPositionsSuspended = false;
    m_services.ResumeMachinePositions();
  }
  ReleaseDrivenValves();
}

CBladeControl::CSide* CBladeControl::Side(int valveBit) {
  for (CSide& side : m_sides)
    if (side.m_nBit == valveBit) return &side;
  return nullptr;
}

CValvePIDController* CBladeControl::GetController(int valveBit) const {
  for (const CSide& side : m_sides)
    if (side.m_nBit == valveBit) return side.m_pController.get();
  return nullptr;
}

void CBladeControl::SetController(int valveBit, std::unique_ptr<CValvePIDController> controller) {
  CSide* side = Side(valveBit);
  if (!side) return;
  side->m_pController = std::move(controller);
  if (side->m_pController) side->m_pController->LoadSettings(true);
}

// Works only where a controller already exists. The new one is reset but, unlike in SetController,
// its settings are not loaded here.
void CBladeControl::ReplaceController(int valveBit, std::unique_ptr<CValvePIDController> controller) {
  CSide* side = Side(valveBit);
  if (!side || !side->m_pController) return;
  side->m_pController = std::move(controller);
  if (side->m_pController) side->m_pController->Reset();
}

void CBladeControl::Publish(CValveDriveContainer& entries, DWORD timeoutMs) {
  if (entries.GetCount() == 0) return;
  entries.m_dwDriveTimeoutMs = timeoutMs;
  // From the message pool (no heap work in the cycle); synchronous, so the valve modules act
  // within this cycle.
  (new CMessage<CValveDriveContainer>(
       std::shared_ptr<const CValveDriveContainer>(MakePooled<CValveDriveContainer>(entries))))
      ->PublishSynchronous();
}

// Bits in driven are left alone, so a caller can shield valves it is not responsible for by
// setting their bits. With left and right driven last cycle and only left in driven, one zero
// entry for the right valve is added.
void CBladeControl::AppendReleasedValves(unsigned driven, CValveDriveContainer& entries) const {
  for (const CSide& side : m_sides)
    if ((m_uDrivenLastCycle & side.m_nBit) && !(driven & side.m_nBit))
      entries.Append(CValveDriveEntry{side.m_nValve, 1, 0, 0});
}

void CBladeControl::ReleaseDrivenValves(unsigned mask) {
  CValveDriveContainer entries;
  // The inverted mask marks the valves outside it as still driven, so they get no entry. The
  // entries are gathered before the bits are cleared, and a second call therefore sends nothing.
  AppendReleasedValves(~mask, entries);
  m_uDrivenLastCycle &= ~mask;
  Publish(entries, m_facts.m_dwDriveTimeoutMs);
}

void CBladeControl::AfterCalculation(const CVerticalGuidanceParameters* parameters,
                                     const CMachinePositionStatus& status, const CCycle& cycle) {
  RunBladeControllers(parameters, status, cycle);
  // Reports only a change against the last value sent. While state 0 is zero the copy stands
  // still, so a difference that remains is passed on once it is non-zero again.
  if (m_services.GetAutoControlsState(0) != 0 && m_pNavigation && m_pNavigation->IsOffGrade() != m_bOffGradeCopy) {
    m_bOffGradeCopy = m_pNavigation->IsOffGrade();
    m_services.SetOffGrade(m_bOffGradeCopy);
  }
}

void CBladeControl::RunBladeControllers(const CVerticalGuidanceParameters* parameters,
                                        const CMachinePositionStatus& status, const CCycle& cycle) {
  CValvePIDController* left = m_sides[0].m_pController.get();
  CValvePIDController* right = m_sides[1].m_pController.get();
  // The position loop drives the lift and tilt valves; the sideshift has its own loop.
  constexpr unsigned kMainValves = eLeftValveBit | eRightValveBit;
  // The first idle cycle releases the two valves; later ones find no driven bits and send nothing.
  // The sideshift's bit is outside the mask and stays as it is.
  if (m_pCalibration || !m_pNavigation || (!left && !right) || !m_pMainValve || cycle.m_bDipReductionActive ||
      cycle.m_nControlsMode == 1) {
    ReleaseDrivenValves(kMainValves);
    return;
  }
  const int mode = m_services.GetControlsManagerMode();
  const unsigned automatic = m_services.GetAutoControlsState(3);
  // No controller step on a position that cannot be trusted or is too old to steer by.
  const int32_t age = static_cast<int32_t>(cycle.m_dwNow - cycle.m_dwPositionTime);
  if (automatic == 0 || mode == 3 || !parameters || !status.AllowsControl() ||
      age > static_cast<int32_t>(kMaximumPositionAgeMs)) {
    ReleaseDrivenValves(kMainValves);
    return;
  }
  CValveDriveEntry leftEntry{m_sides[0].m_nValve, 1, 0, 0};
  CValveDriveEntry rightEntry{m_sides[1].m_nValve, 1, 0, 0};
  const CControlErrors errors =
      m_pNavigation->GetControlErrors(*parameters, status, cycle.m_nLeftSource, cycle.m_nRightSource);
  bool leftWanted = false;
  bool rightWanted = false;
  // A valve outside automatic control takes no step, and if it was driven it is released below.
  // The time handed over is that of the position, not of the cycle.
  if (left && (automatic & eLeftValveBit))
    leftWanted = left->Run(cycle.m_dwPositionTime, static_cast<float>(errors.m_dLeft), cycle.m_fHorizontalSpeed,
                           errors.m_bOffGrade, errors.m_nLeftSensorFlag, leftEntry);
  if (right && (automatic & eRightValveBit))
    rightWanted = right->Run(cycle.m_dwPositionTime, static_cast<float>(errors.m_dRight), cycle.m_fHorizontalSpeed,
                             errors.m_bOffGrade, errors.m_nRightSensorFlag, rightEntry);
  // A cross slope reading rejected as a spike steers nothing.
  if (cycle.m_nCrossSlopeStatus == 19) {
    rightEntry.m_nDrive = 0;
    rightEntry.m_nDirection = 1;
  }
  CValveDriveContainer entries;
  unsigned driven = 0;
  if (leftWanted) {
    entries.Append(leftEntry);
    if (leftEntry.m_nDrive != 0) driven |= eLeftValveBit;
  }
  if (rightWanted) {
    entries.Append(rightEntry);
    if (rightEntry.m_nDrive != 0) driven |= eRightValveBit;
  }
  // The sideshift's bit is passed as driven and then kept in the new mask, so this loop never
  // releases it. With left and auxiliary driven before and only right now, left gets a zero entry
  // and the mask becomes right and auxiliary.
  AppendReleasedValves(driven | ~kMainValves, entries);
  m_uDrivenLastCycle = (m_uDrivenLastCycle & ~kMainValves) | driven;
  const DWORD timeout =
      mode == 4 && m_facts.m_bLaserAugmentation ? kBenchLaserDriveTimeoutMs : m_facts.m_dwDriveTimeoutMs;
  Publish(entries, timeout);
}

// Unlike ReleaseDrivenValves this sends a zero drive to every valve in the mask, driven or not,
// and resets their controllers afterwards so that they start afresh.
void CBladeControl::StopValves(unsigned mask) {
  CValveDriveContainer entries;
  for (const CSide& side : m_sides)
    if (mask & side.m_nBit) entries.Append(CValveDriveEntry{side.m_nValve, 1, 0, 0});
  m_uDrivenLastCycle &= ~mask;
  Publish(entries, m_facts.m_dwDriveTimeoutMs);
  for (CSide& side : m_sides)
    if ((mask & side.m_nBit) && side.m_pController) side.m_pController->Reset();
}

void CBladeControl::OnControlsAccuracyLost() { StopValves(m_uValvesToStop | m_uDrivenLastCycle); }

void CBladeControl::RunSideshift(DWORD time, float error, bool hold, int controlsMode) {
  CValvePIDController* aux = m_sides[2].m_pController.get();
  if (!aux) return;
  CValveDriveEntry entry{m_sides[2].m_nValve, 1, 0, 0};
  // The hold flag takes the place of the off-grade flag, and the speed is 0.
  const bool wanted = aux->Run(time, error, 0.0f, hold, 0, entry);
  CValveDriveContainer entries;
  unsigned driven = 0;
  if (wanted) {
    entries.Append(entry);
    if (entry.m_nDrive != 0) driven = eAuxValveBit;
  }
  AppendReleasedValves(driven | ~static_cast<unsigned>(eAuxValveBit), entries);
  m_uDrivenLastCycle = (m_uDrivenLastCycle & ~static_cast<unsigned>(eAuxValveBit)) | driven;
  Publish(entries, controlsMode == 2 ? 1500 : m_facts.m_dwDriveTimeoutMs);
}

// A side without a controller does not count as uncalibrated. Code 14 means that nothing was found
// lacking. Left and auxiliary uncalibrated give 8, left alone gives 9, or 12 with m_bDozerLike;
// with m_bTowedScraperSingleGNSS4 only the left valve is looked at.
int CBladeControl::EvaluateAutoControlsAvailability(bool showMessage) {
  auto uncalibrated = [](const CSide& side) { return side.m_pController && !side.m_pController->HasCalibration(); };
  const bool l = uncalibrated(m_sides[0]);
  const bool r = uncalibrated(m_sides[1]);
  const bool a = uncalibrated(m_sides[2]);
  int code = 14;
  if (m_facts.m_bTowedScraperSingleGNSS4)
    code = l ? 12 : 14;
  else if (l && (r || a))
    code = 8;
  else if (l)
    code = m_facts.m_bDozerLike ? 12 : 9;
  else if (r && a)
    code = 8;
  else if (r)
    code = m_facts.m_bDozerLike ? 13 : 10;
  else if (a)
    code = 11;
  m_nAvailability = code;
  m_services.SetControlsAvailability(code);
  if (showMessage && code != 14 && m_services.AllowsPopupMessages()) m_services.ShowNewValveModuleMessage();
  return code;
}

void CBladeControl::CheckValveModuleSerial(int deviceId) {
  bool changed = false;
  if (!m_services.UsingFixedValveCalibration()) {
    CValveModuleDeviceHandler* handler = nullptr;
    bool aux = false;
    if (m_pMainValve && m_pMainValve->GetConnectionInfo().m_nSystemDevice == deviceId) {
      handler = m_pMainValve;
    } else if (m_pAuxValve && m_pAuxValve->GetConnectionInfo().m_nSystemDevice == deviceId) {
      handler = m_pAuxValve;
      aux = true;
    } else {
      return;
    }
    const std::vector<BYTE>& serial = handler->GetValveModuleSerialNumber();
    // An empty serial is not stored. A new one marks the calibration as changed for all the
    // controllers, even when only the auxiliary module differs.
    if (!serial.empty() && serial != m_services.ReadValveModuleSerial(aux)) {
      m_services.WriteValveModuleSerial(aux, serial);
      changed = true;
    }
  }
  for (CSide& side : m_sides)
    if (side.m_pController) side.m_pController->ReloadCalibration(changed);
  EvaluateAutoControlsAvailability(true);
}

void CBladeControl::OnDetectedMachineType(int type) {
  if (!m_facts.m_bGraderOrMiller) return;
  const unsigned configured = m_services.GetAutoControlsState(0);
  if (type == 4) {
    if (configured == 0 || !m_facts.m_bBladeMounted3D || (configured & eAuxValveBit)) return;
    const unsigned mask = configured | eAuxValveBit;
    // A peer's report alone must not put a valve under automatic control: the operator confirms.
    Log(eTraceInfo, "Sideshift reported by the machine interface (%d) - waiting for the operator's confirmation", type);
    // The answer may come after this object is gone, so the weak pointer is tested before any
    // member is touched. The mask is the one worked out when the question was put.
    m_services.AskToAddControlledValve(mask, [this, mask, alive = std::weak_ptr<bool>(m_pAlive)](bool confirmed) {
      if (alive.expired()) return;
      if (!confirmed) {
        Log(eTraceInfo, "Sideshift not enabled (%d): the operator declined", 4);
        return;
      }
      Log(eTraceInfo, "Enabling sideshift and restarting threaded modules (%d)", 4);
      // Both settings are written before the change is published, so whoever reads them on code 47
      // finds the new values.
      m_services.WriteAuxValveModule(3);
      m_services.WriteControlledValves(mask);
      m_services.PublishConfigurationChange(47);
    });
  } else if (type == 3) {
    if (!(configured & eAuxValveBit)) return;
    // Taking a valve away is applied only while nothing is under automatic control.
    if (m_services.GetAutoControlsState(3) != 0) {
      Log(eTraceInfo, "Sideshift removal reported (%d) - left until automatic control is off", type);
      return;
    }
    StopValves(eAuxValveBit);
    Log(eTraceInfo, "Disabling sideshift and restarting threaded modules (%d)", 3);
    m_services.WriteControlledValves(configured & ~static_cast<unsigned>(eAuxValveBit));
    m_services.PublishConfigurationChange(47);
  }
}

bool CBladeControl::StartCalibration(const CAutomaticValveCalibrationStart& start, bool sensorPresent) {
  if (!sensorPresent) {
    Log(eTraceWarning, "Valve calibration refused: no sensor handler for component %d", start.m_nSensorComponent);
    return false;
  }
  std::unique_ptr<CAutomaticValveCalibration> calibration = CreateAutomaticValveCalibration(start);
  if (!calibration) return false;
  // The controllers go idle while the calibration drives the valves.
  ReleaseDrivenValves();
  // The flag keeps suspend and resume in pairs: a second start while positions are suspended does
  // not suspend again, and one resume ends it.
  if (!m_bPositionsSuspended) {
    m_bPositionsSuspended = true;
    m_services.SuspendMachinePositions();
  }
  m_pCalibration = std::move(calibration);
  m_pCalibration->Start();
  return true;
}

// Only passes the request on; the calibration object stays, and the left and right controllers
// stay idle, until StepCalibration ends it.
void CBladeControl::CancelCalibration() {
  if (m_pCalibration) m_pCalibration->Cancel();
}

void CBladeControl::OnCrossSlopeRecord(double angle, int status, DWORD time) {
  if (m_pCalibration) m_pCalibration->OnBladeAngle(angle, status, time);
}

bool CBladeControl::StepCalibration(DWORD now) {
  if (!m_pCalibration || !m_pCalibration->Step(now)) return false;
  EndCalibration();
  return true;
}

// The controllers reload their calibration before positions are resumed, so that the first new
// position does not meet the old values.
void CBladeControl::EndCalibration() {
  m_pCalibration.reset();
  for (CSide& side : m_sides)
    if (side.m_pController) side.m_pController->ReloadCalibration(true);
  EvaluateAutoControlsAvailability(false);
  if (m_bPositionsSuspended) {
    m_bPositionsSuspended = false;
    m_services.ResumeMachinePositions();
  }
}

void CBladeControl::OnDeadbandStatusChange(unsigned value) {
  const unsigned configured = m_services.GetAutoControlsState(0);
  // Values 0 and 1 switch on, 2 and 3 switch off; even ones mean left, odd ones right. Anything
  // above 3 is dropped below.
  const bool on = value == 0 || value == 1;
  const int bit = (value == 0 || value == 2) ? eLeftValveBit : eRightValveBit;
  if (value > 3 || !(configured & bit)) return;
  // A change for a valve without a controller has nobody to tell.
  if (CValvePIDController* controller = GetController(bit)) controller->SetDeadbandMode(on);
}

void CBladeControl::OnConfigurationChange(unsigned code) {
  if (code == 18) {
    for (CSide& side : m_sides)
      if (side.m_pController) side.m_pController->Reset();
  } else if (code == 42) {
    for (CSide& side : m_sides)
      if (side.m_pController) side.m_pController->LoadSettings(false);
    EvaluateAutoControlsAvailability(false);
  }
}

void CBladeControl::OnUIEvent(unsigned event, unsigned parameter, int controlsMode) {
  switch (event) {
    case 26:
      // Flipping the three bits stops the valves that are not under automatic control: state 0
      // gives 7 and stops all, 7 stops none.
      StopValves(m_services.GetAutoControlsState(3) ^ 7u);
      CancelCalibration();
      // Sets what OnControlsAccuracyLost will stop; in mode 2 the earlier choice stands.
      if (controlsMode != 2) m_uValvesToStop = m_services.GetAutoControlsState(0);
      break;
    case 67: m_uValvesToStop = parameter; break;
    case 96:
      for (CSide& side : m_sides)
        if (side.m_pController) side.m_pController->ReloadCalibration(true);
      EvaluateAutoControlsAvailability(parameter != 0);
      break;
    case 97: CheckValveModuleSerial(static_cast<int>(parameter)); break;
    default: break;
  }
}

void CBladeControl::SendControlsIndication(int controlsMode, const CMachinePositionStatus* latestStatus) {
  if (!m_pIndication || !latestStatus) return;
  CControlsIndicationInputs inputs;
  // Nothing is sent when this fails. The call also fills in m_bGP_UI, so it comes before the
  // computation.
  if (!m_services.GetK7W3SoftwareID(&inputs.m_bGP_UI)) return;
  inputs.m_bAutosEngaged = m_services.GetAutoControlsState(4) != 0;
  inputs.m_bOffGrade = m_pNavigation && m_pNavigation->IsOffGrade();
  inputs.m_bOffDesign = m_services.GetDesignState() == 1 && m_services.GetAutoControlsState(3) != 0;
  inputs.m_nControlsMode = controlsMode;
  inputs.m_nPositioningStatus = latestStatus->GetSensorStatus(ePosSensorPositioning);
  inputs.m_nVerticalAccuracy = latestStatus->GetVerticalAccuracy();
  inputs.m_nGradeControlMethod = m_services.GetGradeControlMethod();
  const CControlsIndication indication = ComputeControlsIndication(inputs);
  m_pIndication->SendIndication(indication.m_nMachineKind, indication.m_nMethod, indication.m_nIndicator,
                                indication.m_nSetupFlag);
}
