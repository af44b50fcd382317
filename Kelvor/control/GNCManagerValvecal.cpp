/*
 * Runs one valve calibration at a time for the dozer and grader managers. Binding first stores a
 * sensor choice and wires that sensor's sink, and a request then creates a procedure for the
 * stored choice, so binding has to come before the request. Readings reach the procedure through
 * the sink, while the control cycle steps it until it reports its end. The request stays stored
 * after that, so only m_pProcedure tells whether a calibration is running.
 */
#include "Kelvor/control/GNCManagerValvecal.h"

#include <new>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/Request.h"
#include "devices/sensors/TypicalSensorData.h"

namespace {

// The lift axis of a dozer's valve mask.
constexpr unsigned kLiftMask = 4;
constexpr int kStatusOK = 1;
constexpr int kStatusNoData = 3;

void Log(const char* format, int value) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, format, value);
}

// Only a failed allocation is absorbed here; other exceptions pass on to the caller.
void Answer(const std::shared_ptr<const CRequest>& request, LONG status) {
  try {
    RespondToRequest(request, status);
  } catch (const std::bad_alloc&) {
    // The request's own time-out answers it.
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "Valve calibration response not published: no memory for the message");
  }
}

}  // namespace

// ---- CGNCValveCalibrationRun ----

CGNCValveCalibrationRun::CSensorChoice CGNCValveCalibrationRun::ChooseDozerSensor(
    unsigned mask, CKV755DeviceHandler* slope, bool slopeUsable, CKV755DeviceHandler* pitch, bool pitchUsable) {
  const CSensorChoice slopeChoice{kSlopeIndex, slope};
  const CSensorChoice pitchChoice{kPitchIndex, pitch};
  // The mask is tested as a bit, not for equality: 4 and 5 both take this branch, 1 and 2 the
  // other.
  if (mask & kLiftMask) {
    if (pitchUsable) return pitchChoice;
    if (slopeUsable) return slopeChoice;
  } else {
    if (slopeUsable) return slopeChoice;
    if (pitchUsable) return pitchChoice;
  }
  // The default choice has index 26, which IsUsable rejects, so the next request is refused.
  return {};
}

CGNCValveCalibrationRun::~CGNCValveCalibrationRun() {
  // The procedure stops its valve and restores its sensor as it goes.
  m_pProcedure.reset();
  m_pRequest.reset();
}

void CGNCValveCalibrationRun::OnRequest(const std::shared_ptr<const CRequest>& request,
                                        CControlsStateInterface* controls) {
  if (!request || request->GetType() != kCalibrationRequestKind) return;
  if (m_pProcedure) {
    // The running calibration ends, and is answered, before the next may drive.
    m_pProcedure->Cancel();
    m_pProcedure.reset();
    if (m_pRequest) Answer(m_pRequest, kAnswerCancelled);
  }
  // This check follows the cancel above, so even a request that is then refused ends the
  // calibration that was running.
  if (!m_sensor.IsUsable()) {
    Log("--- VCAL --- Calibration refused: no usable angle sensor (index %d)", m_sensor.m_nIndex);
    Answer(request, kAnswerRefused);
    return;
  }
  CAutomaticValveCalibrationStart start;
  start.m_pRequest = request;
  start.m_nSensorComponent = m_sensor.GetComponent();
  start.m_pSensor = m_sensor.m_pHandler;
  start.m_pControls = controls;
  std::unique_ptr<CAutomaticValveCalibration> procedure = CreateAutomaticValveCalibration(start);
  if (!procedure) {
    Answer(request, kAnswerRefused);
    return;
  }
  m_pProcedure = std::move(procedure);
  m_pProcedure->Start();
  m_pRequest = request;
  // Only an accepted request loses its time-out. On the refusal paths it stays in place, and
  // Answer relies on it when memory runs out.
  if (auto timeout = request->GetTimeoutMessage()) timeout->Cancel();
}

void CGNCValveCalibrationRun::OnRequestUpdate(const CRequestUpdate& update) {
  // Requests are matched by id, so an update may carry a different object for the same request.
  if (!m_pRequest || !update.m_pRequest || update.m_pRequest->GetId() != m_pRequest->GetId()) return;
  if (update.m_pRequest->GetType() == kCalibrationRequestKind && update.m_lUpdateKind == 0) Cancel();
}

void CGNCValveCalibrationRun::OnSensorData(const CTypicalSensorData& reading) {
  const int status = reading.GetStatus();
  if (status != eSensorDataValid) {
    // A reading of any other state says nothing about where the blade is.
    m_manager.SetSensorStatus(m_sensor.m_nIndex, kStatusNoData);
    return;
  }
  if (m_pProcedure) m_pProcedure->OnBladeAngle(reading.m_dValue, status, reading.GetTimeStamp());
  m_manager.SetSensorStatus(m_sensor.m_nIndex, kStatusOK);
}

void CGNCValveCalibrationRun::Step(DWORD now) {
  if (m_pRequest && m_pProcedure && m_pProcedure->Step(now)) m_pProcedure.reset();
}

// The procedure stays in place and is still stepped until it reports its end, so IsCalibrating can
// remain true after a cancel.
void CGNCValveCalibrationRun::Cancel() {
  if (m_pProcedure) m_pProcedure->Cancel();
}

void CGNCValveCalibrationRun::Wire(CGNCDevices* devices) {
  if (!devices || !m_sensor.IsUsable()) return;
  CGNCDeviceSinks& sinks = devices->Sinks();
  auto& sink = m_sensor.m_nIndex == kPitchIndex ? sinks.BladePitch : sinks.BladeSlope;
  // The callback holds a bare pointer to this run, so the sink must not deliver once the run is
  // gone.
  sink.Wire([this](const CTypicalSensorData& reading) { OnSensorData(reading); });
}

// ---- CGNCManager_Valvecal_Dozer ----

CGNCManager_Valvecal_Dozer::CGNCManager_Valvecal_Dozer(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                                       CGNCDevices* devices)
    : CGNCValvecalManager<CGNCManager_Dozer>(ioManager, stack, devices) {
  m_nControlMode = eModeValveCalibration;
}

CGNCValveCalibrationRun::CSensorChoice CGNCManager_Valvecal_Dozer::ChooseSensor() const {
  CKV755DeviceHandler* slope = m_pDevices ? m_pDevices->Roles().pBladeSlope : nullptr;
  CKV755DeviceHandler* pitch = m_pDevices ? m_pDevices->Roles().pBladePitch : nullptr;
  return CGNCValveCalibrationRun::ChooseDozerSensor(
      m_uMask, slope, slope && IsDeviceOk(CGNCValveCalibrationRun::kSlopeComponent), pitch,
      pitch && IsDeviceOk(CGNCValveCalibrationRun::kPitchComponent));
}

// The mask is stored first because ChooseSensor reads it during binding. Old sinks are unwired
// because a change from mask 1 to 4 can move the choice from slope to pitch, and OnSensorData
// credits any reading to the current sensor.
void CGNCManager_Valvecal_Dozer::OnValveCalibrationRequest(unsigned mask) {
  m_uMask = mask;
  if (m_pDevices) m_pDevices->UnwireAllSinks();
  BindSensorData();
  if (m_pDevices) m_pDevices->RefreshSwitchInputs();
}

// ---- CGNCManager_Valvecal_Grader ----

CGNCValveCalibrationRun::CSensorChoice CGNCManager_Valvecal_Grader::ChooseSensor() const {
  CKV755DeviceHandler* slope = m_pDevices ? m_pDevices->Roles().pBladeSlope : nullptr;
  // Unlike the dozer, the grader does not ask IsDeviceOk: a handler in the slope role is enough.
  if (!slope) return {};
  return {CGNCValveCalibrationRun::kSlopeIndex, slope};
}
