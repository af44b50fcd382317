/*
 * Ties blade control to the position calculation of a blade machine. ReadBladeMachineParts
 * collects the machine's settings, and the constructor turns them into services, blade control
 * and, when a device list and stack are given, a device set whose records come back through
 * guarded callbacks. After each calculation AfterCalculation hands the result and the cycle's
 * inputs to blade control, and DoPeriodicProcessing steps a running valve calibration. Requests,
 * bus messages, configuration changes and UI events start or cancel that calibration, load or
 * write calibration files and reconfigure the sensor filters. Nearly every path goes through
 * m_pBladeControl, so it must exist before the subscriptions and outlast them.
 */
#include "Kelvor/position/StandardBladeCalculator.h"

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/GuardedCallback.h"
#include "Kelvor/position/ProgramBladeControlServices.h"
#include "Kelvor/position/ValveCalibrationFiles.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/framework/Request.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/OB587DeviceHandler.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "host/mfc/String.h"
#include "settings/schema/MachineCodes.h"

namespace {

// Request type that OnRequest handles here; requests of other types go on to the base calculator.
constexpr LONG kValveCalibrationRequest = 8;
constexpr LONG kCancelUpdate = 0;

using CInterlockMessage = CSimpleMessage<EInterlockState, unsigned int>;
using CDeadbandMessage = CSimpleMessage<EDeadbandStatusChange, unsigned int>;
using CFileToLoadMessage = CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>;

// The K7W3 handler as blade control's indication output.
class CK7W3Indication : public CControlsIndicationSink {
 public:
  // The handler is not owned and SendIndication uses it without a test, so the pointer must not be
  // null. DoPeriodicProcessing checks it before making this object.
  explicit CK7W3Indication(CMachineInterfaceDeviceHandler* handler) : m_pHandler(handler) {}
  void SendIndication(int w, int x, int y, int z) override { m_pHandler->SendIndication(w, x, y, z); }

 private:
  CMachineInterfaceDeviceHandler* m_pHandler;
};

}  // namespace

// Leaves pServices empty, which makes the constructor create the program's own services over
// pControls.
CBladeMachineParts ReadBladeMachineParts(CControlsStateInterface* controls, CDeviceHandlerList* list,
                                         std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack) {
  CBladeMachineParts parts;
  parts.pControls = controls;
  parts.pDeviceList = list;
  parts.pStack = std::move(stack);
  parts.deviceSet = ReadStandardDeviceSetConfig();
  parts.uControlledValves = QueryControlsState(0);
  parts.bUsingBladeCrossSlopeSensor = IsUsingBladeCrossSlopeSensor();
  parts.bSideshiftOnOneSideOnly = IsAutoControlActiveOnOneSideOnly();
  CBladeControl::CFacts& f = parts.control;
  const int type = ReadMachineType();
  f.m_nMachineType = type;
  f.m_bDozerLike = IsDozerFamilyType(type);
  f.m_bGraderOrMiller = IsGraderFamilyType(type);
  // Both conditions must hold: a 3D mast sensor at mounting location 4 still gives false.
  f.m_bBladeMounted3D = Is3DMastSensor() && GetCurrentMastMountingLocation() != 4;
  f.m_bLaserAugmentation = IsLaserAugmentedSystem();
  f.m_bTowedScraperSingleGNSS4 = IsTowedScraperFourValves();
  // The programmable valve numbers are read only when the module setting is 6. With another module
  // the facts keep the values CFacts was constructed with.
  if (ReadByte(ESection::eControls, regid::Controls::ValveModule) == 6) {
    f.m_nLeftValve = ReadByte(ESection::eControls, regid::Controls::LeftProgrammableValveNumber);
    f.m_nRightValve = ReadByte(ESection::eControls, regid::Controls::RightProgrammableValveNumber);
  }
  // The auxiliary module is tested on its own, so a machine can have an auxiliary valve number
  // without left and right ones, or the reverse.
  if (ReadByte(ESection::eControls, regid::Controls::AuxValveModule) == 6)
    f.m_nAuxValve = ReadByte(ESection::eControls, regid::Controls::AuxProgrammableValveNumber);
  f.m_dwDriveTimeoutMs = ReadValveDriveTimeout();
  return parts;
}

// The parts are moved into m_parts first, and the later initialisers read m_parts, never the
// emptied parameter. This relies on the declaration order in the class: m_parts, then m_pServices,
// then m_pBladeControl, which is built on a reference to the services. Moving one of these
// declarations would let an initialiser read a member that is not constructed yet.
CStandardBladeCalculator::CStandardBladeCalculator(CCollaborators collaborators, CStandardMachineFacts facts,
                                                   CStandardCalculatorSettings settings, CBladeMachineParts parts,
                                                   std::unique_ptr<COrientationEstimator> orientation,
                                                   std::unique_ptr<CPitchEstimator> pitch)
    : CStandardMachinePositionCalculator(std::move(collaborators), std::move(facts), settings, std::move(orientation),
                                         std::move(pitch)),
      m_parts(std::move(parts)),
      m_pServices(m_parts.pServices ? m_parts.pServices
                                    : std::make_shared<CProgramBladeControlServices>(m_parts.pControls)),
      m_compaction([this](int gear) { OnMachineGear(gear); }),
      m_pBladeControl(std::make_unique<CBladeControl>(m_parts.control, *m_pServices)) {
  m_pBladeControl->SetNavigation(m_collaborators.pNavigation);
  if (m_parts.pDeviceList && m_parts.pStack) {
    // Needs blade control to exist already, because the callbacks passed here forward into it.
    // Without a list or a stack, m_devices keeps its default links and SetValveHandlers has to be
    // called from outside.
    m_devices = CreateStandardDeviceSet(m_parts.deviceSet, MakeCallbacks(), *m_parts.pDeviceList, m_parts.pStack);
    SetValveHandlers(m_devices.pMainValve, m_devices.pAuxValve);
    // What the calculator hands on to its handlers; they outlive it, so these are safe.
    CHandlerLinks links;
    // Captures copies of the handler pointers instead of this, so the link does not depend on the
    // calculator's lifetime. Side 0 addresses the left mast and any other value the right one; if
    // that mast does not exist the record is dropped.
    links.otherMast = [left = m_devices.pLeftMast, right = m_devices.pRightMast](int toSide,
                                                                                 const CSensorData& record) {
      if (CUW755CrelvaneCANSensorHandler* mast = toSide == 0 ? left : right) mast->SetOtherMastData(record);
    };
    links.compactionMeter = [meter = m_devices.pOB587](double speed, double pitch) {
      if (meter) meter->SendSpeedAndPitch(speed, pitch);
    };
    // This link is set only when there is a station, since its lambda uses the pointer without
    // testing it.
    if (CTamsoDeviceHandler* station = m_devices.pTotalStation)
      links.totalStationMast = [station](const C3DCoord& mast) { station->SetMastUnitVector(mast); };
    SetHandlerLinks(std::move(links));
  }
  // Subscribing comes last because each ProcessMessage overload uses m_pBladeControl, and the file
  // message also needs its controllers.
  SubscribeToMessage<CInterlockMessage>(this);
  SubscribeToMessage<CDeadbandMessage>(this);
  SubscribeToMessage<CFileToLoadMessage>(this);
}

// The order matters: first cut off the callbacks, then the messages, then destroy blade control,
// and stop the workers last. Releasing m_pSelf works because the callbacks hold it only weakly; a
// strong copy kept elsewhere would leave them active on a destroyed object.
CStandardBladeCalculator::~CStandardBladeCalculator() {
  // From here on the handlers' callbacks find no calculator.
  m_pSelf.reset();
  // Must come before blade control is reset, as a message delivered after that would go through a
  // null m_pBladeControl.
  UnsubscribeFromMessage<CFileToLoadMessage>(this);
  UnsubscribeFromMessage<CDeadbandMessage>(this);
  UnsubscribeFromMessage<CInterlockMessage>(this);
  // Stops the valves while their handlers still exist.
  m_pBladeControl.reset();
  if (m_devices.pWorkers) m_devices.pWorkers->StopWorkers();
}

// Can be called again to replace the handlers that the constructor passed on.
void CStandardBladeCalculator::SetValveHandlers(CValveModuleDeviceHandler* main, CValveModuleDeviceHandler* aux) {
  m_pBladeControl->SetMainValveHandler(main);
  m_pBladeControl->SetAuxValveHandler(aux);
}

// Each lambda captures this, so each is wrapped with the m_pSelf token that the destructor
// releases. A new callback needs the same wrapping, or a record arriving late would reach a
// destroyed calculator.
CStandardDeviceSetCallbacks CStandardBladeCalculator::MakeCallbacks() {
  const std::shared_ptr<bool>& self = m_pSelf;
  CStandardDeviceSetCallbacks cb;
  cb.onGNSSData = Guarded<CSensorData>(self, [this](const CSensorData& r) { OnGNSSData(r); });
  cb.onLaserCatcherData = GuardedAs<CLiftSensorData>(self, [this](const CLiftSensorData& r) { OnLaserCatcherData(r); });
  cb.onLeftLaserData = GuardedAs<CLiftSensorData>(self, [this](const CLiftSensorData& r) { OnLeftLaserData(r); });
  cb.onRightLaserData = GuardedAs<CLiftSensorData>(self, [this](const CLiftSensorData& r) { OnRightLaserData(r); });
  cb.onLeftMastData = GuardedAs<CTypicalSensorData>(self, [this](const CTypicalSensorData& r) { OnLeftMastData(r); });
  cb.onRightMastData = GuardedAs<CTypicalSensorData>(self, [this](const CTypicalSensorData& r) { OnRightMastData(r); });
  cb.onTotalStationData = Guarded<CQYJSensorData>(self, [this](const CQYJSensorData& r) { OnTotalStationData(r); });
  cb.onTamsoData = Guarded<CQYJSensorData>(self, [this](const CQYJSensorData& r) { OnTamsoData(r); });
  cb.onMachinePitchData =
      Guarded<CTypicalSensorData>(self, [this](const CTypicalSensorData& r) { OnMachinePitchData(r); });
  // The record goes to the position calculation first and then to blade control, which receives
  // value, status and time stamp separately.
  cb.onCrossSlopeData = Guarded<CTypicalSensorData>(self, [this](const CTypicalSensorData& r) {
    OnCrossSlopeData(r);
    m_pBladeControl->OnCrossSlopeRecord(r.m_dValue, r.GetStatus(), r.GetTimeStamp());
  });
  cb.onBladePitchData = Guarded<CTypicalSensorData>(self, [this](const CTypicalSensorData& r) { OnBladePitchData(r); });
  cb.onRotationData = Guarded<CTypicalSensorData>(self, [this](const CTypicalSensorData& r) { OnRotationData(r); });
  cb.onOB587Data = Guarded<COB587SensorData>(self, [this](const COB587SensorData& r) { OnOB587Data(r); });
  cb.onHarnikData = Guarded<CHarnikSensorData>(self, [this](const CHarnikSensorData& r) { OnHarnikData(r); });
  // Gear changes reach OnMachineGear by two routes: this callback and the function given to
  // m_compaction in the constructor.
  cb.onMachineGear = Guarded<int>(self, [this](const int& gear) { OnMachineGear(gear); });
  cb.onDetectedMachineType = Guarded<int>(self, [this](const int& type) { OnDetectedMachineType(type); });
  return cb;
}

// A total station decides the interval even if receivers are present: type 2 gives 100.0 and any
// other type 166.67. Without one, a receiver interval of 5 gives 50.0.
double CStandardBladeCalculator::GetControllerInterval() const {
  if (GetFacts().IsTotalStation()) return GetFacts().m_nQYJType == 2 ? 100.0 : 166.67;
  return 10.0 * GetLargerReceiverInterval();
}

// Returns 0 when there are no settings. Side 0 is left; any other value is taken as right.
int CStandardBladeCalculator::GetSource(int side) const {
  if (!m_collaborators.pSettings) return 0;
  return side == 0 ? m_collaborators.pSettings->GetLeftSensorType() : m_collaborators.pSettings->GetRightSensorType();
}

// The base class runs first, and blade control then sees the state it leaves behind. The
// parameters are passed as a raw pointer that may be null and is guaranteed by this call only
// while it runs.
void CStandardBladeCalculator::AfterCalculation(const std::shared_ptr<const CVerticalGuidanceParameters>& parameters,
                                                const CMachinePositionStatus& status, DWORD now) {
  CStandardMachinePositionCalculator::AfterCalculation(parameters, status, now);
  CBladeControl::CCycle cycle;
  // Read from the tick count here rather than taken from the now argument, which serves only as
  // the fallback for the position time below.
  cycle.m_dwNow = GetCurrentTickCount();
  cycle.m_dwPositionTime = GetCycleInputs().bPositionTimeSet ? GetCycleInputs().dwPositionTime : now;
  cycle.m_nControlsMode = m_nControlsMode;
  cycle.m_bDipReductionActive = IsDipReductionActive();
  cycle.m_fHorizontalSpeed = GetCycleInputs().fHorizontalSpeed;
  cycle.m_nCrossSlopeStatus = m_crossSlope.GetStatus();
  cycle.m_nLeftSource = GetSource(0);
  cycle.m_nRightSource = GetSource(1);
  m_pBladeControl->AfterCalculation(parameters.get(), status, cycle);
}

void CStandardBladeCalculator::OnControlsAccuracyLost() { m_pBladeControl->OnControlsAccuracyLost(); }

std::shared_ptr<CCANSensorDiagnostics> CStandardBladeCalculator::GetCANSensorDiagnostics() {
  // The base class may return no snapshot; the null is then passed on unchanged.
  std::shared_ptr<CCANSensorDiagnostics> diagnostics = CStandardMachinePositionCalculator::GetCANSensorDiagnostics();
  // Only a meter that has reported goes in: the compactor page shows the meter whose record the
  // snapshot holds, and the other meter's store never leaves its constructed state.
  if (diagnostics) {
    if (m_compaction.GetOB587Record().GetStatus() != eSensorDataNoData) diagnostics->Add(m_compaction.GetOB587Record());
    if (m_compaction.GetHarnikRecord().GetStatus() != eSensorDataNoData)
      diagnostics->Add(m_compaction.GetHarnikRecord());
  }
  return diagnostics;
}

void CStandardBladeCalculator::DoPeriodicProcessing(DWORD now) {
  CStandardMachinePositionCalculator::DoPeriodicProcessing(now);
  // The calibration steps at every cycle tick, bench or no bench.
  if (m_pBladeControl->StepCalibration(now)) m_pCalibrationRequest.reset();
  // Indications are sent only when the device set has this handler, whereas the calibration step
  // above does not depend on it.
  if (m_devices.pK7W3) {
    CK7W3Indication indication(m_devices.pK7W3);
    // The sink lives on the stack of this block, so it is taken away again right after sending.
    // Left in place, blade control would keep a pointer to a destroyed object.
    m_pBladeControl->SetIndicationSink(&indication);
    m_pBladeControl->SendControlsIndication(m_nControlsMode, GetPreviousStatus().get());
    m_pBladeControl->SetIndicationSink(nullptr);
  }
}

void CStandardBladeCalculator::OnRequest(const std::shared_ptr<const CRequest>& request) {
  if (!request || request->GetType() != kValveCalibrationRequest) {
    CStandardMachinePositionCalculator::OnRequest(request);
    return;
  }
  // The request names the measuring sensor (30 blade slope, 31 blade pitch); without one the
  // blade slope sensor measures.
  const int sensor = request->GetArgument() == 31 ? 31 : 30;
  // Arguments other than 31 select component 30, so an argument of 0 measures with the blade slope
  // sensor.
  CAutomaticValveCalibrationStart start;
  start.m_pRequest = request;
  start.m_nSensorComponent = sensor;
  // Null when the device set lacks the chosen sensor; StartCalibration is told so by its second
  // argument.
  start.m_pSensor = sensor == 30 ? m_devices.pBladeSlope : m_devices.pBladePitch;
  start.m_pControls = m_parts.pControls;
  if (m_pBladeControl->StartCalibration(start, start.m_pSensor != nullptr)) {
    // Kept so that OnRequestUpdate can recognise updates for this calibration. It is released when
    // StepCalibration returns true.
    m_pCalibrationRequest = request;
  } else {
    // Refused: nothing was suspended or started.
    RespondToRequest(request, 1);
  }
}

// Requests are matched by id, not by pointer. Updates for the running calibration end here even
// when they are not a cancel, so the base class never sees them. Cancelling leaves
// m_pCalibrationRequest set; the periodic step clears it.
void CStandardBladeCalculator::OnRequestUpdate(const CRequestUpdate& update) {
  if (m_pCalibrationRequest && update.m_pRequest && update.m_pRequest->GetId() == m_pCalibrationRequest->GetId()) {
    if (update.m_lUpdateKind == kCancelUpdate) m_pBladeControl->CancelCalibration();
    return;
  }
  CStandardMachinePositionCalculator::OnRequestUpdate(update);
}

void CStandardBladeCalculator::ProcessMessage(std::shared_ptr<const CInterlockMessage> payload) {
  if (!payload) return;
  const int state = static_cast<int>(payload->m_Event);
  // Only interlock states 2 and 5 cancel the calibration; the others are ignored.
  if (state == 2 || state == 5) m_pBladeControl->CancelCalibration();
}

void CStandardBladeCalculator::ProcessMessage(std::shared_ptr<const CDeadbandMessage> payload) {
  if (payload) m_pBladeControl->OnDeadbandStatusChange(static_cast<unsigned>(payload->m_Event));
}

void CStandardBladeCalculator::ProcessMessage(std::shared_ptr<const CFileToLoadMessage> payload) {
  if (!payload) return;
  CBladeControl& control = *m_pBladeControl;
  // The set is filled by position with controllers 4, 1 and 2. OnSimpleUIEvent uses the same order
  // for writing, and the two must stay alike so that values return to the controllers they came
  // from.
  const CValveControllerSet controllers{control.GetController(4), control.GetController(1), control.GetController(2)};
  const int result = LoadValveCalibrationFile(payload->m_Value.GetString(), controllers);
  // Runs whatever the load returned, and before event 94 reports the result, so listeners find the
  // availability already evaluated.
  control.EvaluateAutoControlsAvailability(false);
  PublishSimpleUIEvent(94, static_cast<unsigned>(result));
}

void CStandardBladeCalculator::OnConfigurationChange(unsigned code, unsigned parameter) {
  CStandardMachinePositionCalculator::OnConfigurationChange(code, parameter);
  m_pBladeControl->OnConfigurationChange(code);
  // Code 42 reconfigures all three filters, while the UI event paths touch only the blade slope
  // one.
  if (code == 42) ReconfigureFilters(false);
}

void CStandardBladeCalculator::OnSimpleUIEvent(unsigned code, unsigned parameter) {
  // Taken before the base class handles the event, since that may change m_nControlsMode. The
  // comparisons at the end need both the old and the new mode.
  const int modeBefore = m_nControlsMode;
  CStandardMachinePositionCalculator::OnSimpleUIEvent(code, parameter);
  m_pBladeControl->OnUIEvent(code, parameter, modeBefore);
  if (code == 72) ReconfigureFilters(true);
  if (code == 93) {
    CBladeControl& control = *m_pBladeControl;
    const CValveControllerSet controllers{control.GetController(4), control.GetController(1), control.GetController(2)};
    // Event 94 reports the result of writing as well as of loading.
    PublishSimpleUIEvent(94, static_cast<unsigned>(WriteValveCalibrationFile(controllers)));
  }
  // Acts only on the event that leaves mode 2; staying in it or entering it does nothing.
  if (modeBefore == 2 && m_nControlsMode != 2) m_pBladeControl->ClearValvesToStop();
  // Modes 4 and 5 count as one group: going from 4 to 5 changes nothing here, while going from 5
  // to 2 reconfigures the blade slope filter.
  if ((modeBefore == 4 || modeBefore == 5) && m_nControlsMode != 4 && m_nControlsMode != 5) ReconfigureFilters(true);
}

// The gain is scaled by 1000. The rate is turned from degrees per second into radians per tenth of
// a second: 90 degrees per second becomes about 0.157. Sensors missing from the device set are
// skipped.
void CStandardBladeCalculator::ReconfigureFilters(bool slopeOnly) {
  const CStandardDeviceSetConfig& c = m_parts.deviceSet;
  const double gain = c.m_dKV755LagGain * 1000;
  const double rate = c.m_dKV755MaxRateDegPerSec * kPi / 180 * 0.1;
  if (m_devices.pBladeSlope)
    m_devices.pBladeSlope->ConfigureFilter(c.m_dwSlopeReportingPeriodMs, gain, rate, c.m_dKV755FilterCutoff);
  if (slopeOnly) return;
  if (m_devices.pMainfall) m_devices.pMainfall->ConfigureFilter(100, gain, rate, c.m_dKV755FilterCutoff);
  if (m_devices.pBladePitch) m_devices.pBladePitch->ConfigureFilter(100, gain, rate, c.m_dKV755FilterCutoff);
}
