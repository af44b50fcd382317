/*
 * Measures two sensors in three steps, and m_nState decides which events count in each. In
 * eWaiting the softkey publishes an averaging request and starts a time-out. The sensors' averages
 * then arrive on the bus and lead either to Measured() or, by way of BackToWaiting(), to an error
 * message and the instructions again. The same key in eMeasured writes the result and closes. A
 * latest reading of 1e308 stands for "none", and without readings no measurement starts.
 */
#include "Kelvor/dialogs/sensors/BladeOnGroundAdjustDialog.h"

#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/schema/SensorSections.h"

namespace sensors {

namespace {

constexpr UINT kCaption = 6014;
constexpr UINT kInstructions = 6010;
constexpr UINT kOnOffExplanation = 6012;
constexpr UINT kSetOffGround = 255;
constexpr UINT kCalibrated = 260;
constexpr UINT kFinish = 20213;
constexpr UINT kAbandonText = 259;
constexpr UINT kAbandonLine = 20351;
constexpr UINT kCalibrating = 20565;
constexpr UINT kPictureBitmap = 6015;
// Passed to Hide(), so that a message which has only just appeared stays readable for a second.
constexpr DWORD kMessageMinimumMs = 1000;
// The index counts from zero: this one key carries "Set Off Ground" and later "Finish".
constexpr int kFinishKey = 5;
constexpr int kStateDataAveraged = 2;
constexpr int kStateNoData = 4;

// The returned pointer is owned through hold, which must outlive its use. The result is null when
// the diagnostics hold no such sensor or data of another type.
const CTypicalSensorData* Reading(const CCANSensorDiagnostics& diagnostics, int kind,
                                  std::shared_ptr<const CSensorData>* hold) {
  *hold = diagnostics.Get(kind);
  return dynamic_cast<const CTypicalSensorData*>(hold->get());
}

}  // namespace

CBladeOnGroundAdjustDialog::CBladeOnGroundAdjustDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {}

CBladeOnGroundAdjustDialog::~CBladeOnGroundAdjustDialog() {
  m_pRequest.reset();
  m_pTimer.reset();
  m_pMessage.reset();
}

void CBladeOnGroundAdjustDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kPicture, m_picture);
}

bool CBladeOnGroundAdjustDialog::IsMessageShown() const { return m_pMessage && m_pMessage->IsShown(); }

void CBladeOnGroundAdjustDialog::SetState(int state) {
  m_nState = state;
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Blade On Ground Adjustment: New State: %d", state);
}

// With a sensor missing the state stays eStart, so the IDOK posted at the end reaches the eStart
// branch of OnOK(), which closes with IDOK and stores nothing.
void CBladeOnGroundAdjustDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  if (m_nState != eStart) return;
  const bool mainfall = IsDeviceConnected(kMainfall);
  const bool bladeOnGround = IsDeviceConnected(kBladeOnGround);
  if (mainfall && bladeOnGround) {
    ShowInstructions();
    SetState(eWaiting);
    return;
  }
  // With both sensors missing each gets its own message, the mainfall sensor first.
  if (!mainfall) ShowError(eNotConnected, kMainfall);
  if (!bladeOnGround) ShowError(eNotConnected, kBladeOnGround);
  // Closed once its modal run has begun.
  GetDialogSheet().PostMessage(WM_COMMAND, IDOK, 0);
}

// Also called after a failed or abandoned measurement, since it gives the key back the caption
// that OnOK() blanked.
void CBladeOnGroundAdjustDialog::ShowInstructions() {
  GetDialogSheet().SetWindowText(LoadResourceStringOrEmpty(kCaption).c_str());
  SetDlgItemText(kStepText, LoadResourceStringOrEmpty(kInstructions).c_str());
  SetDlgItemText(kExplanation, LoadResourceStringOrEmpty(kOnOffExplanation).c_str());
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto key = keys->GetButton(kFinishKey)) key->SetCaption(kSetOffGround, 0);
  m_picture.SetDiagram(kPictureBitmap);
}

void CBladeOnGroundAdjustDialog::ShowSuccess() {
  if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
  SetDlgItemText(kStepText, LoadResourceStringOrEmpty(kCalibrated).c_str());
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto key = keys->GetButton(kFinishKey)) key->SetCaption(kFinish, 0);
}

void CBladeOnGroundAdjustDialog::StartMeasurement() {
  // Each way out of eMeasuring has to clear m_pRequest; otherwise the next key press would start
  // the timer and the state but publish no new request.
  if (m_pRequest) return;
  m_pRequest = std::make_shared<const CRequest>(kAveragingRequest, 2, 10000);
  PublishSharedRequest(m_pRequest);
  m_mainfallSamples.Reset();
  m_bladeOnGroundSamples.Reset();
  m_dwStartTick = GetCurrentTickCount();
}

void CBladeOnGroundAdjustDialog::ShowError(EError error, int sensor) {
  // The "calibrating" message has to make way first, as the error would otherwise compete with it.
  if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
  using calibration::ECalibrationMessage;
  const ECalibrationMessage message = error == eNotConnected ? ECalibrationMessage::eNotConnected
                                      : error == eNoData     ? ECalibrationMessage::eDataNotAvailable
                                      : error == eTooFew     ? ECalibrationMessage::eNotEnoughData
                                      : error == eTimedOut   ? ECalibrationMessage::eTimedOut
                                                             : ECalibrationMessage::eTooMuchMovement;
  calibration::ShowCalibrationMessage(message, sensor);
}

void CBladeOnGroundAdjustDialog::BackToWaiting(EError error) {
  // State and timer are settled before the error goes up, so a late tick or further averages find
  // eWaiting and are not judged as a measurement.
  SetState(eWaiting);
  m_pTimer.reset();
  ShowError(error, m_nFailedSensor);
  ShowInstructions();
}

void CBladeOnGroundAdjustDialog::Measured() {
  m_pTimer.reset();
  // Means of 0.07 for the blade and 0.01 for the mainfall give 0.06. The value stays in memory
  // until OnOK() writes it.
  m_dAdjustment = m_bladeOnGroundSamples.GetMean() - m_mainfallSamples.GetMean();
  m_bMeasured = true;
  ShowSuccess();
  SetState(eMeasured);
}

void CBladeOnGroundAdjustDialog::SoftkeyReleased(int index) {
  if (index == kFinishKey) OnOK();
}

// One handler serves every state; in eMeasuring no branch applies, so pressing the key again does
// nothing.
void CBladeOnGroundAdjustDialog::OnOK() {
  if (m_bClosing) return;
  if (m_nState == eStart) {
    CloseWith(IDOK);
    return;
  }
  if (m_nState == eWaiting) {
    // Comparing exactly is sound here because 1e308 is assigned as a marker and not calculated.
    if (m_dMainfall != 1e308 && m_dBladeOnGround != 1e308) {
      if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
        if (auto key = keys->GetButton(kFinishKey)) key->SetCaption(std::string(), 0);
      if (m_pMessage) m_pMessage->Show(LoadResourceString(kCalibrating), std::string());
      m_pTimer = StartWindowTimer(m_hWnd, kMeasuringMs, false);
      StartMeasurement();
      SetState(eMeasuring);
    } else {
      m_nFailedSensor = m_dMainfall == 1e308 ? kMainfall : kBladeOnGround;
      ShowError(eNoData, m_nFailedSensor);
      ShowInstructions();
    }
    return;
  }
  if (m_nState == eMeasured && m_bMeasured) {
    // The only place where the setting is written.
    WriteDouble(ESection::eKV755Tilt, regid::KV755Tilt::BOGThresholdValue, m_dAdjustment, eLogAlways);
    CloseWith(IDOK);
  }
}

void CBladeOnGroundAdjustDialog::OnCancel() {
  if (m_bClosing) return;
  // Any answer but OK keeps the dialog open in eMeasured with its result intact.
  if (m_nState == eMeasured && m_bMeasured && ShowMessageBox(kCaption, kAbandonText, kAbandonLine) != IDOK) return;
  switch (m_nState) {
    case eWaiting:
    case eMeasured: CloseWith(IDCANCEL); break;
    // Esc only steps back here; it takes a second one, in eWaiting, to close the dialog.
    case eMeasuring:
      // The averaging is given up with the measurement, so that the next one starts afresh.
      if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
      m_pRequest.reset();
      SetState(eWaiting);
      m_pTimer.reset();
      if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
      ShowInstructions();
      break;
    default: CloseWith(IDCANCEL); break;
  }
}

void CBladeOnGroundAdjustDialog::OnThreadedTimer() {
  if (m_nState != eMeasuring) return;
  // With the request dropped first, a response that comes late matches nothing and is ignored.
  m_pRequest.reset();
  BackToWaiting(eTimedOut);
}

LRESULT CBladeOnGroundAdjustDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage) {
    // A tick left in the queue by an earlier timer does not match the current one and is
    // swallowed.
    if (MatchesWindowTimer(m_pTimer, wParam)) OnThreadedTimer();
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

void CBladeOnGroundAdjustDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Responses to other requests come over the same bus, so only the id of the outstanding one
  // counts.
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  m_pRequest.reset();
  // A handler that gave up the averaging (its time-out) is the measurement's time-out.
  if (response->m_lStatus == 3 && m_nState == eMeasuring) BackToWaiting(eTimedOut);
}

void CBladeOnGroundAdjustDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics) return;
  std::shared_ptr<const CSensorData> mainfallHold, bladeHold;
  const CTypicalSensorData* mainfall = Reading(*diagnostics, kMainfall, &mainfallHold);
  const CTypicalSensorData* blade = Reading(*diagnostics, kBladeOnGround, &bladeHold);
  if (!mainfall || !blade) return;
  if (mainfall->GetStatus() == kStateNoData || blade->GetStatus() == kStateNoData) {
    m_nFailedSensor = mainfall->GetStatus() == kStateNoData ? kMainfall : kBladeOnGround;
    // Both values are cleared even if one sensor failed, so the key cannot start a measurement on
    // an outdated reading.
    m_dMainfall = m_dBladeOnGround = 1e308;
    if (m_nState == eMeasuring) {
      m_pRequest.reset();
      BackToWaiting(eNoData);
    }
    return;
  }
  m_dMainfall = mainfall->m_dValue;
  m_dBladeOnGround = blade->m_dValue;
  if (mainfall->GetStatus() != kStateDataAveraged || blade->GetStatus() != kStateDataAveraged) return;
  m_mainfallSamples = mainfall->m_average;
  m_bladeOnGroundSamples = blade->m_average;
  const double deviation = ReadDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation);
  // Squared to compare with a variance: a deviation of 0.00174 gives about 3.03e-6, so a variance
  // of 1e-6 passes and 1e-5 fails.
  const double limit = deviation * deviation;
  if (m_pRequest && m_pRequest->GetType() == kAveragingRequest) m_pRequest.reset();
  const DWORD mainfallCount = m_mainfallSamples.m_dwCount;
  const DWORD bladeCount = m_bladeOnGroundSamples.m_dwCount;
  // Averages that arrive after Esc or a time-out refresh the buffers but change nothing on the
  // screen.
  if (m_nState != eMeasuring) return;
  if (mainfallCount >= kMinimumReadings && bladeCount >= kMinimumReadings) {
    if (m_mainfallSamples.GetVariance() <= limit && m_bladeOnGroundSamples.GetVariance() <= limit) {
      Measured();
      return;
    }
    m_nFailedSensor = m_mainfallSamples.GetVariance() > limit ? kMainfall : kBladeOnGround;
    BackToWaiting(eTooMuchMovement);
  } else if (mainfallCount != 0 && bladeCount != 0) {
    // Counts of 14 and 15 name the mainfall sensor, 15 and 3 the blade sensor; if both fall short,
    // the mainfall sensor is named.
    m_nFailedSensor = mainfallCount < kMinimumReadings ? kMainfall : kBladeOnGround;
    BackToWaiting(eTooFew);
  } else {
    // At least one count is zero here: 5 and 0 name the blade sensor, 0 and 0 the mainfall sensor.
    m_nFailedSensor = mainfallCount != 0 ? kBladeOnGround : kMainfall;
    BackToWaiting(eNoData);
  }
}

void CBladeOnGroundAdjustDialog::CloseWith(int result) {
  // Set before anything else, so that a further OK or Cancel returns early. The base handlers are
  // called directly because this class's own would now do the same.
  m_bClosing = true;
  m_pTimer.reset();
  if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
  if (result == IDOK)
    CSubscribingDialog::OnOK();
  else
    CSubscribingDialog::OnCancel();
}

}  // namespace sensors
