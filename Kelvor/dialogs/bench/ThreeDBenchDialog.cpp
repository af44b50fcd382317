/*
 * Carries a bench from the entered blade tip elevation to its result. A soft key leads to Bench,
 * which checks the elevation and publishes one request; m_pRequest holds it until the matching
 * response, a cancel or the give-up timer, and blocks a second bench meanwhile. StopBench clears
 * it in each of these cases and on failure returns the bench height to its opening value. If
 * automatics are allowed, the guidance setup is swapped for cross slope while the dialog is open,
 * and LeaveBenchingMode puts it back.
 */
#include "Kelvor/dialogs/bench/ThreeDBenchDialog.h"

#include <cmath>
#include <cstdlib>

#include "Kelvor/control/GNC3DBench.h"
#include "Kelvor/dialogs/bench/OneDBenchProcessor.h"
#include "Kelvor/dialogs/bench/SelectLaserStrikeDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/ExcavatorMessages.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/format/AngleFormatter.h"
#include "SharedLib/format/FormatterTexts.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/Progress.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/AppSettings.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace bench {

namespace {

constexpr const char* kBenchingError = "Benching Error";
constexpr const char* kPressOk = "Press OK to continue.";
constexpr double kAbsent = 1e308;
// In metres, and applied to both signs after the entry has been converted from display units.
constexpr double kBenchHeightLimit = 10000.0;
constexpr LONG kPlainBenchSeconds = 10;
constexpr LONG kGNSSBenchSeconds = 60;
constexpr int kLiftMethod = 11;
constexpr int kCrossSlopeMethod = 7;
constexpr int kCrossSlopeSource = 1;
constexpr int kLaserTransmitterChange = 28;
constexpr int kBladeSlopeSensor = 30;
constexpr int kBladePitchSensor = 31;
constexpr int kMachinePitchSensor = 26;
constexpr int kLaserReceiver = 48;

// The limit lies well below 1e308 so that an absent value that went through a unit conversion
// still counts as absent: 1e308 / 1000 is 1e305, and 1e308 * 3.28 overflows to infinity.
bool IsAbsent(double value) { return !std::isfinite(value) || std::fabs(value) >= 1e300; }

void PublishBenchAdjustment(double adjustment) {
  using CAdjustment = CSimpleMessage<double, unsigned int>;
  (new CMessage<CAdjustment>(std::make_shared<const CAdjustment>(CAdjustment{adjustment, 0u})))->Publish();
}

void Log(LONG level, const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text); }

}  // namespace

// The laser question is asked once, so captions, visible rows and the kind of request agree for as
// long as the dialog lives.
C3DBenchDialog::C3DBenchDialog(CWnd* parent)
    : CSubscribingDialog(kDialogId, parent), m_distance(true), m_bLaserSystem(IsLaserAugmentedSystem()) {}

// Repeats the cleanup of OnBeforeDestroy and OnShutdown for a dialog that goes without them.
// Running it twice does no harm: the request pointer is reset after the cancel, and
// LeaveBenchingMode checks its flags.
C3DBenchDialog::~C3DBenchDialog() {
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  LeaveBenchingMode();
}

void C3DBenchDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kEdit, m_edit);
}

void C3DBenchDialog::OnBeforeInit() {
  CSubscribingDialog::OnBeforeInit();
  // Must be known before SaveConfiguration, which reads it to decide whether the guidance setup is
  // swapped.
  m_bAutomaticsAllowed = IsBenchWithAutomaticsAllowed();
  if (m_bAutomaticsAllowed) {
    // Event 72 puts the controls in benching mode and 66 in LeaveBenchingMode takes them out. The
    // flag records that the second is owed.
    PublishSimpleUIEvent(72, 0);
    m_bBenchingControlsMode = true;
  }
  if (!IsTindrellEnabled()) SaveConfiguration();
}

void C3DBenchDialog::SaveConfiguration() {
  const CVerticalGuidanceSettings guidance;
  // Kept even when automatics are not allowed, because StopBench writes it back after a failed or
  // cancelled bench.
  m_dBenchHeightAtOpening = guidance.GetBenchHeight();
  if (!m_bAutomaticsAllowed) return;
  // Everything saved here has to be read before the writes below replace it.
  m_nSavedMethod = guidance.GetVerticalGuidanceMethod();
  m_nSavedLeft = guidance.GetLeftSensorType();
  m_nSavedRight = guidance.GetRightSensorType();
  m_bSavedReversal = guidance.IsAutoReverseCrossSlopeEnabled();
  m_dSavedTargetCrossSlope = guidance.GetEffectiveTargetCrossSlope();
  m_bConfigurationSaved = true;
  // The blade levels itself on cross slope while the bench dialog is open.
  store::CChangeSet changes;
  // Only lift guidance gets a target of 0; under other methods the blade levels to the target
  // cross slope already set.
  if (m_nSavedMethod == kLiftMethod) guidance.SetTargetCrossSlope(0.0, &changes);
  guidance.SetLeftSensorType(kCrossSlopeSource, &changes);
  guidance.SetRightSensorType(kCrossSlopeSource, &changes);
  guidance.SetVerticalGuidanceMethod(kCrossSlopeMethod, &changes);
  guidance.SetAutoReverseCrossSlope(false, &changes);
}

// Clearing the flag first makes a second call do nothing. If the saved method is not available
// with the saved sensors, none of the saved values is written and the failure is logged.
void C3DBenchDialog::RestoreConfiguration() {
  if (!m_bConfigurationSaved) return;
  m_bConfigurationSaved = false;
  if (!IsVerticalGuidanceMethodAvailable(m_nSavedMethod, m_nSavedLeft, m_nSavedRight)) {
    Log(eTraceFatal, "Could not restore sensors to prebench configuration");
    return;
  }
  const CVerticalGuidanceSettings guidance;
  store::CChangeSet changes;
  guidance.SetLeftSensorType(m_nSavedLeft, &changes);
  guidance.SetRightSensorType(m_nSavedRight, &changes);
  guidance.SetVerticalGuidanceMethod(m_nSavedMethod, &changes);
  guidance.SetTargetCrossSlope(m_dSavedTargetCrossSlope, &changes);
  guidance.SetAutoReverseCrossSlope(m_bSavedReversal, &changes);
}

void C3DBenchDialog::LeaveBenchingMode() {
  if (m_bBenchingControlsMode) {
    PublishSimpleUIEvent(66, 0);
    m_bBenchingControlsMode = false;
  }
  // The same condition as in OnBeforeInit, so only a setup that this dialog swapped is put back.
  if (!IsTindrellEnabled()) RestoreConfiguration();
}

void C3DBenchDialog::OnBeforeDestroy() {
  // The timer goes first, so that a time-out still in the queue no longer matches while the dialog
  // is being taken down.
  m_pGiveUpTimer.reset();
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  LeaveBenchingMode();
  CSubscribingDialog::OnBeforeDestroy();
}

void C3DBenchDialog::OnShutdown() {
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  LeaveBenchingMode();
  CSubscribingDialog::OnShutdown();
}

// Takes metres and returns the number in display units without a label. A scale of 1e308 means
// none is set and counts as 1.
std::string C3DBenchDialog::FormatDistance(double metres) const {
  if (IsAbsent(metres)) return formatter_texts::NotAvailable();
  const double scale = m_distance.m_dScale == 1e308 ? 1.0 : m_distance.m_dScale;
  return m_distance.Format(metres * scale);
}

// A row is three control ids: the value is at index 1 and its unit at index 2. ShowRow switches
// all three together.
void C3DBenchDialog::SetRowText(const int (&row)[3], const std::string& text) {
  if (CWnd* value = GetDlgItem(row[1])) value->SetWindowText(text.c_str());
}

void C3DBenchDialog::ShowRow(const int (&row)[3], bool shown) {
  for (int id : row)
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

void C3DBenchDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_distance.UpdateFromDistanceUnits();
  // Equal limits give exactly three decimals, so 1.5 always reads "1.500".
  m_distance.m_nMaxDecimals = 3;
  m_distance.m_nMinDecimals = 3;
  std::string text = "1. Place the blade tip over a point of known elevation.\n2. Level the blade.";
  if (m_bAutomaticsAllowed) text += " The auto switch can be used to do this.";
  const std::string enter = "\n4. Enter the blade tip elevation.\n5. Press 'Bench Left' or 'Bench Right' to bench.";
  const int mastSensor = GetMastSensorType();
  const char* gnssCaption = m_bLaserSystem ? "Bench Laser" : "Bench GPS";
  if (IsExcavatorFamily()) {
    m_strCaption = "Bench ZWJ";
    text += "\n3. Press 'Bench Center', 'Bench Left', or 'Bench Right' to bench.";
  } else if (mastSensor == eTotalStation) {
    m_strCaption = "Bench ZWJ";
    text += "\n3. Plumb the QYJ mast." + enter;
  } else if (mastSensor == eSingleGNSS) {
    m_strCaption = gnssCaption;
    text += "\n3. Plumb the GPS mast." + enter;
  } else if (mastSensor == eDualGNSS) {
    m_strCaption = gnssCaption;
    text += (GetMastSideSensorKind(0) == 3 ? "\n3. Plumb the center mast." : "\n3. Plumb the left mast.") + enter;
  } else {
    m_strCaption.clear();
    text += enter;
  }
  GetDialogSheet().SetWindowText(m_strCaption.c_str());
  SetWindowText(m_strCaption.c_str());
  if (CWnd* instructions = GetDlgItem(kInstructions)) instructions->SetWindowText(text.c_str());
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  if (CWnd* unit = GetDlgItem(kUnit)) unit->SetWindowText(units.m_strLabel.c_str());
  if (CWnd* unit = GetDlgItem(kStrikeRow[2])) unit->SetWindowText(units.m_strLabel.c_str());
  ShowRow(kSlopeRow, IsUsingBladeCrossSlopeSensor() || mastSensor == eDualGNSS);
  ShowRow(kPitchRow, IsUsingBladePitchSensor());
  ShowRow(kStrikeRow, m_bLaserSystem);
  const double height = CVerticalGuidanceSettings().GetBenchHeight();
  // The text itself is kept so that OnCancel can tell whether the operator has touched the field.
  m_strInitialEdit = IsAbsent(height) ? std::string() : FormatDistance(height);
  m_edit.SetWindowText(m_strInitialEdit.c_str());
  UpdateSoftkeys();
  // The warning is modal and therefore comes last, when captions, rows, height and soft keys are
  // already in place behind it.
  if (!IsUsingBladePitchSensor() && !IsExcavatorFamily())
    ShowMessageBoxStrings("Warning", "WARNING: Make your mast vertical for an accurate bench.", kPressOk);
}

// A key with nothing to do gets an empty caption. SoftkeyReleased tests the same conditions again,
// so pressing a blank key has no effect.
void C3DBenchDialog::UpdateSoftkeys() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (!keys) return;
  const struct {
    int index;
    const char* caption;
  } captions[] = {
      {kClearKey, !IsAbsent(CVerticalGuidanceSettings().GetBenchHeight()) ? "Clear\nBench" : ""},
      {kCentreKey, IsExcavatorFamily() ? "Bench\nCenter" : ""},
      {kLeftKey, "Bench\nLeft"},
      {kRightKey, "Bench\nRight"},
  };
  for (const auto& key : captions)
    if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(key.index)) button->SetCaption(key.caption, 0);
}

void C3DBenchDialog::SoftkeyReleased(int index) {
  // Ignores the keys while a progress window is up or a request is unanswered; a second bench
  // would otherwise replace the request that the first response has to match.
  if ((m_pProgress && m_pProgress->IsShown()) || m_pGNSSProgress || m_pRequest) return;
  switch (index) {
    case kClearKey:
      if (IsAbsent(CVerticalGuidanceSettings().GetBenchHeight())) return;
      ClearBench();
      CSubscribingDialog::OnOK();
      break;
    case kCentreKey:
      if (IsExcavatorFamily()) Bench(eCentre);
      break;
    case kLeftKey: Bench(eLeft); break;
    case kRightKey: Bench(eRight); break;
    default: break;
  }
}

// Returns false only after telling the operator that the entry is invalid. An empty field returns
// true with *empty set and leaves *metres untouched, so the caller must look at *empty first.
bool C3DBenchDialog::ReadEdit(double* metres, bool* empty) {
  CString text;
  m_edit.GetWindowText(text);
  const std::string entered(text);
  *empty = entered.empty();
  if (*empty) return true;
  // The scale is a divisor here, so 0 is replaced as well as the unset mark. With a scale of 100,
  // an entry of 250 gives 2.5 m.
  const double scale = m_distance.m_dScale == 1e308 || m_distance.m_dScale == 0 ? 1.0 : m_distance.m_dScale;
  char* end = nullptr;
  const double value = std::strtod(entered.c_str(), &end) / scale;
  // Text left over after the number is refused ("12x"), and so are "nan" and "inf", which strtod
  // accepts. The limits themselves are allowed.
  if (!end || *end != '\0' || !std::isfinite(value) || value < -kBenchHeightLimit || value > kBenchHeightLimit) {
    ShowMessageBoxStrings(" ",
                          "The bench point height must be between " + FormatDistance(-kBenchHeightLimit) + " and " +
                              FormatDistance(kBenchHeightLimit) + ".",
                          kPressOk);
    return false;
  }
  *metres = value;
  return true;
}

// Called without a strike it starts a new bench from the entered elevation. With one it repeats
// the bench on that strike, skipping the entry, since the height was dealt with the first time
// round.
void C3DBenchDialog::Bench(ESide side, double strike) {
  // The soft keys wait for the message to go; a re-bench on a chosen strike follows at once.
  if (m_pGNSSProgress || m_pRequest) return;
  double height = kAbsent;
  bool empty = false;
  if (IsAbsent(strike)) {
    if (!ReadEdit(&height, &empty)) return;
    if (empty) {
      if (ShowMessageBoxStrings(" ", "You have not entered a bench elevation. Do you want to clear the bench?",
                                "Press OK to clear the bench or press Esc to enter an elevation.") == IDOK) {
        ClearBench();
        CSubscribingDialog::OnOK();
      }
      return;
    }
    // Event 73 goes out before the request, and StopBench answers it with 72 if the bench fails.
    if (m_bBenchingControlsMode) PublishSimpleUIEvent(73, 0);
    if (!IsTindrellEnabled()) {
      // The change set ends with this block, so the height is stored before the request below is
      // published.
      store::CChangeSet changes;
      CVerticalGuidanceSettings().SetBenchHeight(height, &changes);
    }
  }
  // A GNSS bench waits here in a modal progress box. The laser and total station benches show a
  // plain window and return at once, with the request still pending; ProcessMessage finishes them.
  if (!m_bLaserSystem && GetMastSensorType() != eTotalStation) {
    // The measurement carries the entered elevation: under machine control the bench height is
    // not written here, and the blade control manager that benches needs it.
    const std::shared_ptr<const CRequest> request =
        std::make_shared<const C3DBenchRequest>(51 + side, kGNSSBenchSeconds, height, kRequestTimeoutMs);
    SendRequest(request);
    CProgress progress(this, "Bench GPS", "Bench GPS", "Please wait, or press Esc to cancel.",
                       "GPS measurements are being taken. This will take approximately 1 minute.", false);
    // The box lives on this stack frame, so the pointer is valid only while DoModal runs.
    // ProcessMessage and the timer reach the box through it in the meantime.
    m_pGNSSProgress = &progress;
    const INT_PTR result = progress.DoModal();
    m_pGNSSProgress = nullptr;
    // Still the same request means that the operator pressed Esc. After a response or a time-out
    // m_pRequest has already been reset, so the cancel is not sent a second time.
    if (result != IDOK && m_pRequest == request) {
      PublishRequestUpdate(0, m_pRequest);
      StopBench(true);
    }
    return;
  }
  if (IsAbsent(strike))
    SendRequest(std::make_shared<const C3DBenchRequest>(48 + side, kPlainBenchSeconds, height, kRequestTimeoutMs));
  else
    SendRequest(std::make_shared<const C3DReBenchRequest>(51 + side, strike, kRequestTimeoutMs));
  if (!m_pProgress) m_pProgress = std::make_unique<CActionMessageWindow>(this);
  m_pProgress->Show("Benching ...", "Press Esc to cancel.");
}

void C3DBenchDialog::SendRequest(std::shared_ptr<const CRequest> request) {
  // Set before publishing, so that a response arriving at once already finds the id it is compared
  // with.
  m_pRequest = request;
  // A bench left unanswered would keep the controls benching: it is stopped after its time-out.
  if (m_hWnd) m_pGiveUpTimer = StartWindowTimer(m_hWnd, kRequestTimeoutMs + kGiveUpMarginMs, false);
  PublishSharedRequest(std::move(request));
}

// With failed false the entered height stays, which suits both a finished bench and one about to
// be repeated on a chosen strike. With failed true the controls return to benching mode and the
// opening height is written back.
void C3DBenchDialog::StopBench(bool failed) {
  m_pRequest.reset();
  m_pGiveUpTimer.reset();
  if (!failed) return;
  if (m_bBenchingControlsMode) PublishSimpleUIEvent(72, 0);
  if (!IsTindrellEnabled()) {
    store::CChangeSet changes;
    CVerticalGuidanceSettings().SetBenchHeight(m_dBenchHeightAtOpening, &changes);
  }
}

void C3DBenchDialog::ClearBench() {
  if (!m_pProgress) m_pProgress = std::make_unique<CActionMessageWindow>(this);
  m_pProgress->Show("Clearing ...", std::string());
  {
    const CVerticalGuidanceSettings guidance;
    // The inner block writes both values before anyone is told of the change further down.
    store::CChangeSet changes;
    guidance.SetBenchHeightAdjustment(0.0, &changes);
    guidance.SetBenchHeight(kAbsent, &changes);
  }
  // A laser system also keeps a bench point and an expected offset from GPS. Both are reset before
  // the configuration change is announced, so a listener that rereads them finds the new values.
  if (m_bLaserSystem) {
    if (CKelvorRegKey* lasers = GetSectionKey(ESection::eLasers)) {
      lasers->SetCoord(regid::Lasers::BenchPoint, C3DCoord{kAbsent, kAbsent, kAbsent}, eLogAlways);
      lasers->SetDouble(regid::Lasers::ExpectedOffsetFromGPS, 0.0, eLogAlways);
    }
    PublishConfigurationChange(kLaserTransmitterChange, 0);
  }
  PublishBenchAdjustment(0.0);
  // Clearing is quick, so the window is held for a minimum time to let the operator see it.
  m_pProgress->Hide(kProgressMinimumMs);
}

// A status without a text here ends the bench without a box. WindowProc passes 3 when no answer
// came, which gives the same message as 18.
void C3DBenchDialog::ReportFailure(LONG status) {
  const char* text = nullptr;
  switch (status) {
    case 3:
    case 18: text = "Not enough high quality positions to bench."; break;
    case 19: text = "Check laser transmitter setup."; break;
    case 20: text = "Not enough laser strikes during bench."; break;
    case 21: text = "No arm sensor data during bench."; break;
    case 22: text = "Too much blade movement during bench."; break;
    case 23: text = "Too much laser strike variation during bench."; break;
    case 24: text = "Bench height value not consistent with blade tip elevation."; break;
    case 26: text = "The laser receiver is tilted too far compared to the laser plane."; break;
    case 27: text = "The machine must be rotated before performing a bench."; break;
    case 28: text = "A bucket must be defined before performing a bench."; break;
    default: break;
  }
  if (text) ShowMessageBoxStrings(kBenchingError, text, kPressOk);
}

void C3DBenchDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // An answer that arrives after a cancel or a time-out is dropped here, because m_pRequest is
  // then null.
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  const LONG status = response->m_lStatus;
  if (status == kProgressStatus) {
    // Progress answers only move the bar of the GNSS measurement.
    const auto* progress = dynamic_cast<const CCANProgressResponse*>(response.get());
    if (progress && m_pGNSSProgress) {
      m_pGNSSProgress->SetPercent(static_cast<int>(progress->m_dwProgress));
      m_pGNSSProgress->Invalidate();
      // A measurement that reports progress is alive: it is given up only once it falls silent.
      if (m_hWnd) m_pGiveUpTimer = StartWindowTimer(m_hWnd, kRequestTimeoutMs + kGiveUpMarginMs, false);
    }
    return;
  }
  // Read before StopBench resets the request. Bench builds types as 48 + side or 51 + side, so 52
  // stands for the right side and 50 for the centre. The side is needed again if a strike has to
  // be chosen.
  const LONG type = m_pRequest->GetType();
  const ESide side = (type == 49 || type == 52) ? eRight : (type == 50 || type == 53) ? eCentre : eLeft;
  if (m_pProgress) m_pProgress->Hide(kProgressMinimumMs);
  // Ending the box with OK makes the DoModal in Bench return IDOK, so Bench does not treat the
  // answered request as cancelled.
  if (m_pGNSSProgress) {
    m_pGNSSProgress->SetFinished();
    m_pGNSSProgress->OnOK();
  }
  // Several strikes are not yet a failure: the entered height has to stay in place for the
  // repeated bench.
  StopBench(status != eResponseDone && status != kMultipleStrikes);
  if (status == eResponseDone) {
    // Passes on the adjustment as it stands in the settings when the response arrives.
    PublishBenchAdjustment(CVerticalGuidanceSettings().GetBenchHeightAdjustment());
    CSubscribingDialog::OnOK();
    return;
  }
  if (status == kMultipleStrikes) {
    std::vector<sensors::CLaserStrikeRecord> strikes;
    double preferred = sensors::CSelectLaserStrikeDialog::kNoPosition;
    if (const auto* laser = dynamic_cast<const C3DLaserBenchResponse*>(response.get())) {
      for (const auto& cluster : laser->m_vecStrikes)
        if (!IsAbsent(cluster.dHeight)) strikes.push_back({cluster.dHeight, cluster.bTight});
      preferred = laser->m_dLaserHeight;
    }
    // Clusters without a height were left out above. If nothing remains to choose from, the bench
    // counts as failed.
    if (strikes.empty()) {
      StopBench(true);
      return;
    }
    // An unsteady strike is refused and the same list opens again. The loop ends with a steady
    // strike or when the operator leaves the selection.
    for (;;) {
      sensors::CSelectLaserStrikeDialog selection(strikes, preferred, this);
      const INT_PTR result = selection.DoModal();
      if (result != IDOK) {
        // Leaving the selection is a cancelled bench: the bench height goes back.
        StopBench(true);
        return;
      }
      if (!selection.GetChosenStrike().m_bGood) {
        ShowMessageBoxStrings(kBenchingError, "Too much laser strike variation during bench.", kPressOk);
        continue;
      }
      Invalidate();
      // Bench returns at once while a request is pending, so this works only because StopBench has
      // already cleared it.
      Bench(side, selection.GetChosenStrike().m_dPosition);
      return;
    }
  }
  ReportFailure(status);
}

void C3DBenchDialog::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) {
  // Events matter only while this dialog holds the controls in benching mode.
  if (!event || !m_bBenchingControlsMode) return;
  // Another screen switching the controls is reported; the dialog does not switch them back.
  switch (static_cast<int>(event->GetEvent())) {
    case 65: Log(eTraceWarning, "Entering another controls mode (65) from benching mode"); break;
    case 67: Log(eTraceFatal, "Entering valve speed test mode from benching mode!"); break;
    case 70: Log(eTraceFatal, "Entering valve cal mode from benching mode!"); break;
    default: break;
  }
}

void C3DBenchDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics) return;
  // Yields null for a missing record, another record type or an invalid reading, so the code below
  // has a single test to make.
  auto reading = [&](int kind) -> const CTypicalSensorData* {
    const std::shared_ptr<const CSensorData> record = diagnostics->Get(kind);
    const auto* typical = dynamic_cast<const CTypicalSensorData*>(record.get());
    return typical && typical->IsValid() ? typical : nullptr;
  };
  // On dual GNSS the slope row is shown but not filled from these diagnostics.
  if (GetMastSensorType() != eDualGNSS) {
    const CTypicalSensorData* slope = reading(kBladeSlopeSensor);
    // The slope row falls back to "N/A" when its sensor is lost, while the pitch and strike rows
    // keep their last value. The angle is in radians and is shown as a percentage without sign:
    // 0.05 and -0.05 both read "5.00".
    char text[32] = "N/A";
    if (slope && !IsAbsent(slope->m_dValue))
      std::snprintf(text, sizeof text, "%.2f", std::fabs(std::tan(slope->m_dValue)) * 100.0);
    SetRowText(kSlopeRow, text);
  }
  for (int kind : {kBladePitchSensor, kMachinePitchSensor})
    if (const CTypicalSensorData* pitch = reading(kind))
      SetRowText(kPitchRow, FormatAngleDegrees(pitch->m_dValue, false));
  if (m_bLaserSystem)
    if (const CTypicalSensorData* strike = reading(kLaserReceiver))
      SetRowText(kStrikeRow, FormatDistance(strike->m_dValue));
}

void C3DBenchDialog::OnCancel() {
  Log(eTraceInfo, "Exiting the bench dialog");
  // The GNSS box handles its own Esc, and Bench cancels the request once that box has closed.
  if (m_pGNSSProgress) return;
  // While the window is up, Esc ends the bench and leaves the dialog open; closing takes another
  // Esc.
  if (m_pProgress && m_pProgress->IsShown()) {
    m_pProgress->Hide(kProgressMinimumMs);
    if (m_pRequest) {
      PublishRequestUpdate(0, m_pRequest);
      StopBench(true);
    }
    return;
  }
  CString text;
  m_edit.GetWindowText(text);
  const std::string entered(text);
  if (entered != m_strInitialEdit) {
    const double scale = m_distance.m_dScale == 1e308 || m_distance.m_dScale == 0 ? 1.0 : m_distance.m_dScale;
    char* end = nullptr;
    const double value = std::strtod(entered.c_str(), &end) / scale;
    // Text that differs may still mean the stored height: with "1.500" shown at first, "1.50" is
    // no change and raises no question. An emptied field always counts as a change.
    const bool same = !entered.empty() && end && *end == '\0' &&
                      std::fabs(value - CVerticalGuidanceSettings().GetBenchHeight()) < 1e-9;
    if (!same && ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                       "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
      return;
  }
  CSubscribingDialog::OnCancel();
}

LRESULT C3DBenchDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // StartWindowTimer is called anew for each request and progress answer, so a message from a
  // timer since replaced must not match.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pGiveUpTimer, wParam)) {
    m_pGiveUpTimer.reset();
    if (m_pRequest) {
      Log(eTraceWarning, "Bench request not answered in time: cancelled");
      PublishRequestUpdate(0, m_pRequest);
      if (m_pProgress) m_pProgress->Hide(kProgressMinimumMs);
      if (m_pGNSSProgress) {
        // Closes the box with cancel. By the time DoModal returns in Bench, StopBench below has
        // reset the request, so it is cancelled just once.
        m_pGNSSProgress->SetFinished();
        m_pGNSSProgress->OnCancel();
      }
      StopBench(true);
      // The box is modal, so it comes after the request, the controls and the height have been put
      // in order.
      ReportFailure(3);
    }
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

}  // namespace bench
