/*
 * Runs the turn-around calibration as a chain of nested modal pages that share one wizard object,
 * which holds the zero flags and the mean measured per sensor and position. A measuring page
 * zeroes whatever is not yet zeroed, publishes a data request, collects averaged buffers from the
 * diagnostics messages, stores the means in the wizard and then opens the next page from inside
 * its own Advance. The last page turns the stored means into calibration requests and gathers the
 * answers. Page results travel back down the chain to Run, which loops on a restart and otherwise
 * returns. Zeroing has to precede averaging, and whatever was zeroed but not newly calibrated is
 * restored when the run ends.
 */
#include "Kelvor/dialogs/calibration/SensorCalibrationWizard.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/kernel/Tick.h"
#include "settings/schema/MachineCodes.h"

namespace calibration {

namespace {

// Marks a position without an accepted mean. Zero would not do, because it is a valid angle.
constexpr double kNoValue = 1e308;
constexpr const char* kZeroLog[kWizardSensors] = {"zero eCalibrateMainfall", "zero eCalibrateBladeSlope",
                                                  "zero eCalibrateBladePitch", "zero eCalibrateBladeRotation"};
// The order in which the sensors are zeroed, and in which their connections are checked.
constexpr int kZeroOrder[kWizardSensors] = {eWizardBladeSlope, eWizardBladePitch, eWizardMainfall, eWizardRotation};
// Decides which sensor is named when several are disconnected, since RunPage stops at the first
// one it finds.
constexpr int kConnectionOrder[kWizardSensors] = {eWizardMainfall, eWizardBladePitch, eWizardBladeSlope,
                                                  eWizardRotation};

void Log(const char* format, double value = 0) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug, format, value);
}

int Show(const MessageTexts& texts) {
  return ShowMessageBoxStrings(texts.m_strTitle, texts.m_strText, texts.m_strWhatToDo);
}

// The sensor set for the constructor that takes only a machine type. Excavators and backhoe
// loaders get the mainfall entry without the sensor query, and a missing machine object does not
// rule out rotation.
std::array<bool, kWizardSensors> MachineSensors() {
  std::array<bool, kWizardSensors> enabled{};
  const std::shared_ptr<const CMachine> machine = GetMachine();
  const int type = ReadMachineType();
  enabled[eWizardMainfall] = type == eExcavator || type == eBackhoeLoader || HasMainFallSensor();
  enabled[eWizardBladeSlope] = HasBladeCrossSlopeSensor();
  enabled[eWizardBladePitch] = false;  // the pitch sensor has its own dialog
  enabled[eWizardRotation] = HasBladeRotationSensor() && !(machine && machine->m_bValveModuleIs8);
  return enabled;
}

}  // namespace

// The array index is the page number, 0 to 2. A 0 entry makes OnAfterInit leave the picture
// control as it is.
std::array<UINT, 3> GetSensorCalibrationBitmaps(int machineType) {
  switch (machineType) {
    case eDozer:
    case eRubberTyreDozer: return {4433, 4432, 4419};
    case eScraper: return {3604, 3605, 3604};
    case eTowedScraper: return {3608, 3609, 3608};
    case eCarryAllScraper: return {3606, 3607, 3606};
    case eWheelLoader: return {3610, 3611, 3610};
    case eWheelTractor: return {3612, 3613, 3612};
    case eSoilCompactor:
    case eAsphaltCompactor: return {602, 600, 602};
    case eGeneric: return {3614, 3615, 3614};
    case eForemansTruck: return {0, 0, 0};
    default: return {403, 404, 405};
  }
}

// ---- the wizard ----

CSensorCalibrationWizard::CSensorCalibrationWizard(int machineType)
    : CSensorCalibrationWizard(machineType, MachineSensors()) {}

CSensorCalibrationWizard::CSensorCalibrationWizard(int machineType, const std::array<bool, kWizardSensors>& enabled)
    : m_nMachineType(machineType), m_abEnabled(enabled), m_anBitmaps(GetSensorCalibrationBitmaps(machineType)) {
  for (auto& row : m_adMeasured)
    for (double& value : row) value = kNoValue;
}

CSensorCalibrationWizard::~CSensorCalibrationWizard() {
  // However the run ended, no sensor stays zeroed.
  RestoreZeroedSensors();
  if (m_bSubscribed) UnsubscribeFromMessage<CCANSensorDiagnostics>(this);
}

// Also true when no sensor is enabled, in which case OnOK goes straight to averaging.
bool CSensorCalibrationWizard::AreAllEnabledZeroed() const {
  for (int index = 0; index < kWizardSensors; ++index)
    if (m_abEnabled[index] && !m_abZeroed[index]) return false;
  return true;
}

// A zero that was sent but not answered counts too, because the sensor may have carried it out.
// Clearing both flags makes a repeated call harmless: the destructor sends nothing more after Run
// has restored.
void CSensorCalibrationWizard::RestoreZeroedSensors() {
  for (int index = 0; index < kWizardSensors; ++index) {
    if (!m_abZeroSent[index] && !m_abZeroed[index]) continue;
    PublishSharedRequest(std::make_shared<const CZeroSensorRestoreRequest>(GetSensorDeviceId(index)));
    m_abZeroSent[index] = m_abZeroed[index] = false;
  }
}

// Returns IDOK only from the finished page, after every enabled sensor has been marked calibrated,
// so there is nothing left to restore then. Cancel and shutdown (3) both restore here.
INT_PTR CSensorCalibrationWizard::Run(CWnd* parent) {
  if (!m_bSubscribed) {
    SubscribeToMessage<CCANSensorDiagnostics>(this);
    m_bSubscribed = true;
  }
  INT_PTR result = IDCANCEL;
  do {
    result = RunPage(0, parent);
    // A restart measures afresh from raw readings: the sensors get their calibration back now
    // and are zeroed again by the first measurement.
    if (result == kResultRestart) RestoreZeroedSensors();
  } while (result == kResultRestart);
  if (result != IDOK) RestoreZeroedSensors();
  UnsubscribeFromMessage<CCANSensorDiagnostics>(this);
  m_bSubscribed = false;
  return result;
}

// The connection check runs before every page, not just the first, so a sensor unplugged between
// positions is noticed. The IDCANCEL it returns ends the run when page 0 was asked for; on a later
// page it goes to the Advance of the page below, which treats it like a cancel.
INT_PTR CSensorCalibrationWizard::RunPage(int page, CWnd* parent) {
  for (int index : kConnectionOrder) {
    if (!m_abEnabled[index] || IsDeviceConnected(GetSensorDeviceId(index))) continue;
    const int answer = ShowCalibrationMessage(ECalibrationMessage::eNotConnected, GetSensorDeviceId(index));
    return answer == 3 ? 3 : IDCANCEL;
  }
  // A new run or a restart has to ask the abandon question again.
  if (page == 0) m_bAbandonConfirmed = false;
  std::unique_ptr<CSensorCalibrationBase> dialog;
  switch (page) {
    case 0: dialog = std::make_unique<CSensorCalibWelcomeDialog>(*this, parent); break;
    case 1: dialog = std::make_unique<CAlignBladeDialog>(*this, parent); break;
    case 2: dialog = std::make_unique<CAlignWheelsDialog>(*this, parent); break;
    default: dialog = std::make_unique<CSensorCalibFinishedDialogStandard>(*this, parent); break;
  }
  return dialog->DoModal();
}

// Skips positions that no enabled sensor needs. Slope only gives 0, 1, 3; mainfall only gives 0,
// 2, 3; rotation only gives 0, 3.
int CSensorCalibrationWizard::NextPage(int page) const {
  const bool pitchOrMainfall = IsEnabled(eWizardMainfall) || IsEnabled(eWizardBladePitch);
  if (page == 0 && IsEnabled(eWizardBladeSlope)) return 1;
  if (page <= 1 && pitchOrMainfall) return 2;
  return 3;
}

double CSensorCalibrationWizard::GetCalibrationValue(int index) const {
  auto midpoint = [](double a, double b) { return a + (b - a) * 0.5; };
  switch (index) {
    case eWizardBladeSlope: return midpoint(m_adMeasured[index][0], m_adMeasured[index][1]);
    case eWizardBladePitch:
    case eWizardMainfall: return midpoint(m_adMeasured[index][0], m_adMeasured[index][2]);
    case eWizardRotation: return m_adMeasured[index][0];
    default: return kNoValue;
  }
}

// ---- the pages ----

CSensorCalibrationBase::CSensorCalibrationBase(CSensorCalibrationWizard& wizard, int page, CWnd* parent)
    : CSubscribingDialog(CSensorCalibrationWizard::kPageDialogs[page], parent), m_wizard(wizard), m_nPage(page) {}

CSensorCalibrationBase::~CSensorCalibrationBase() = default;

// Data exchange can run more than once, so the controls are bound only while the picture has no
// window yet. The finished page (3) binds neither control, and m_bHasPicture stays false for it.
void CSensorCalibrationBase::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  if (m_nPage < 3 && !m_picture.m_hWnd) {
    DDX_Control(exchange, kPicture, m_picture);
    DDX_Control(exchange, kPressForward, m_pressForward);
    m_bHasPicture = true;
  }
}

void CSensorCalibrationBase::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_message = std::make_unique<CActionMessageWindow>(this);
  if (m_bHasPicture && m_wizard.GetBitmap(m_nPage)) m_picture.SetBitmap(m_wizard.GetBitmap(m_nPage));
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    if (std::shared_ptr<CQM_SoftkeyButton> forward = keys->GetButton(kForwardKey)) {
      forward->SetCaption(std::string(), 0);
      forward->SetBitmapId(kForwardBitmap);
    }
    // Page 0 has no page below it to go back to, so its Back key is left alone here and ignored in
    // SoftkeyReleased.
    if (m_nPage > 0)
      if (std::shared_ptr<CQM_SoftkeyButton> back = keys->GetButton(kBackKey)) {
        back->SetCaption("Back", 0);
        back->SetBitmapId(kBackBitmap);
      }
  }
}

std::string CSensorCalibrationBase::GetTitle() const {
  char text[256] = {};
  ::GetDlgItemText(m_hWnd, kTitle, text, sizeof text);
  return text;
}

std::string CSensorCalibrationBase::GetInstructions() const {
  char text[512] = {};
  ::GetDlgItemText(m_hWnd, kInstructions, text, sizeof text);
  return text;
}

// Back closes this page with a result that the Advance of the page below does not handle
// specially, so that page simply stays open for a new measurement.
void CSensorCalibrationBase::SoftkeyReleased(int index) {
  if (index == kBackKey && m_nPage > 0) EndPage(kResultBack);
  if (index == kForwardKey) OnOK();
}

// The message window exists only from OnAfterInit on; before that, showing and hiding do nothing.
void CSensorCalibrationBase::ShowBusy(const char* text) {
  if (m_message) m_message->Show(text, std::string());
}

void CSensorCalibrationBase::HideBusy() {
  if (m_message) m_message->Hide(1000);
}

void CSensorCalibrationBase::EndPage(INT_PTR result) {
  HideBusy();
  if (m_hWnd) GetDialogSheet().EndDialog(static_cast<int>(result));
}

// ---- measuring pages ----

CSensorCalibrationMeasuringPage::CSensorCalibrationMeasuringPage(CSensorCalibrationWizard& wizard, int page,
                                                                 CWnd* parent)
    : CSensorCalibrationBase(wizard, page, parent) {}

CSensorCalibrationMeasuringPage::~CSensorCalibrationMeasuringPage() = default;

// Page 0 leaves the title empty and so keeps the one already in the dialog. On page 2 the wording
// depends on blade slope: with it, page 1 has already had the machine turned around; without it,
// this is the first turn.
void CSensorCalibrationMeasuringPage::OnAfterInit() {
  CSensorCalibrationBase::OnAfterInit();
  std::string title;
  std::string instructions;
  switch (m_nPage) {
    case 0:
      instructions =
          "1. Park on a smooth hard surface.\n2. Square the blade.\n3. Position blade on the ground.\n4. Mark blade "
          "and machine position as shown.";
      break;
    case 1:
      title = "Align Blade";
      instructions = "1. Turn machine around and set blade on marks.\n\n2. Set blade on ground.";
      break;
    default:
      title = "Align Machine";
      instructions = m_wizard.IsEnabled(eWizardBladeSlope)
                         ? "1. Move machine to align front and rear marks.\n\n2. Set blade on ground."
                         : "1. Turn machine around and align front and rear marks.\n\n2. Set blade on ground.";
      break;
  }
  if (!title.empty()) ::SetDlgItemText(m_hWnd, kTitle, title.c_str());
  ::SetDlgItemText(m_hWnd, kInstructions, instructions.c_str());
}

// Starts a measurement or, when one is running, merely shows the busy message again. If zeroes are
// needed it sends them and returns, and the answer to the last one starts the averaging. Sensors
// already zeroed or still waiting for an answer are skipped, so pressing again sends nothing
// twice, and a retry after a failure zeroes only those still missing.
void CSensorCalibrationMeasuringPage::OnOK() {
  if (m_bAdvancing) return;
  ShowBusy("Measuring");
  if (m_pDataRequest) return;
  if (!m_wizard.AreAllEnabledZeroed()) {
    for (int index : kZeroOrder) {
      if (!m_wizard.IsEnabled(index) || m_wizard.IsZeroed(index) || m_zeroRequests[index]) continue;
      m_zeroRequests[index] = std::make_shared<const CZeroSensorRequest>(GetSensorDeviceId(index));
      // Recorded before publishing, so that a zero which is never answered is still undone by the
      // restore.
      m_wizard.MarkZeroSent(index);
      Log(kZeroLog[index]);
      PublishSharedRequest(m_zeroRequests[index]);
    }
    return;
  }
  StartAveraging();
}

// From here until Stop, m_pDataRequest doubles as the sign that a measurement is running. Old
// buffers are dropped so that a retry cannot use readings from the previous attempt, and the start
// tick is taken before publishing so that no answer to this request can be stamped earlier than
// it.
void CSensorCalibrationMeasuringPage::StartAveraging() {
  m_pDataRequest = MakeSensorDataRequest();
  m_buffers = {};
  m_abHaveData = {};
  m_dwStart = GetTickCount();
  // Without any diagnostics the wait still ends.
  m_pDeadline = StartWindowTimer(m_hWnd, kDataWaitMs + 1, false);
  PublishSharedRequest(m_pDataRequest);
}

// Dropping the requests is what cancels them for this page: a late answer matches no id and is
// ignored. The zero flags live in the wizard and survive, so a retry need not zero those sensors
// again.
void CSensorCalibrationMeasuringPage::Stop() {
  m_pDataRequest.reset();
  m_pValidateRequest.reset();
  m_pDeadline.reset();
  for (auto& request : m_zeroRequests) request.reset();
  HideBusy();
}

// Stops before showing the box, so that messages arriving while it is open cannot carry the
// measurement on. The page stays open for another try unless the program is shutting down.
void CSensorCalibrationMeasuringPage::Fail(ECalibrationMessage message, int index) {
  Stop();
  if (ShowCalibrationMessage(message, GetSensorDeviceId(index)) == 3) return EndPage(3);
  SetFocus();
}

// Answers are matched by request id against the outstanding zeroes first, then the validation;
// others are ignored. One failed zero ends the attempt, even if other zeroes are still unanswered.
void CSensorCalibrationMeasuringPage::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response) return;
  for (int index = 0; index < kWizardSensors; ++index) {
    if (!m_zeroRequests[index] || m_zeroRequests[index]->GetId() != response->m_dwRequestId) continue;
    m_zeroRequests[index].reset();
    switch (response->m_lStatus) {
      case eResponseDone:
        m_wizard.MarkZeroed(index);
        if (m_wizard.AreAllEnabledZeroed() && !m_pDataRequest) StartAveraging();
        return;
      case eResponseNoAnswerInTime: return Fail(ECalibrationMessage::eDataNotAvailable, index);
      case eResponseTimedOut: return Fail(ECalibrationMessage::eNotConnected, index);
      default: return Fail(ECalibrationMessage::eCalibrationFailed, index);
    }
  }
  if (m_pValidateRequest && m_pValidateRequest->GetId() == response->m_dwRequestId) {
    m_pValidateRequest.reset();
    switch (response->m_lStatus) {
      case eResponseDone: return Advance();
      case eResponseNoAnswerInTime:
      case eResponseTimedOut: return Fail(ECalibrationMessage::eTimedOut, eWizardRotation);
      default: return Fail(ECalibrationMessage::eCalibrationFailed, eWizardRotation);
    }
  }
}

// Sensors may finish averaging in different messages, so buffers are collected across calls until
// Evaluate finds the enabled ones complete.
void CSensorCalibrationMeasuringPage::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics || !m_pDataRequest) return;
  for (int index = 0; index < kWizardSensors; ++index) {
    const std::shared_ptr<const CSensorData> record = diagnostics->Get(GetSensorDeviceId(index));
    // The cast gives null for a missing record or one of another type. The signed tick difference
    // below survives the wrap of the tick counter: with a start of 0xFFFFFFF0, a stamp of 0x10
    // gives 32 and counts, while 0xFFFFFFEF gives -1 and is skipped.
    const auto* reading = dynamic_cast<const CTypicalSensorData*>(record.get());
    // Only a buffer completed since this page's data request counts.
    if (!reading || reading->GetStatus() != eSensorDataAveraged ||
        static_cast<int32_t>(reading->GetTimeStamp() - m_dwStart) < 0)
      continue;
    m_buffers[index] = reading->m_average;
    m_abHaveData[index] = true;
  }
  if (!m_pValidateRequest) Evaluate(false);
}

// Called on new diagnostics and by the deadline timer. Sensors are checked in index order and the
// first enabled one that is refused or late ends the attempt; one still in time just ends this
// call with nothing stored. Disabled sensors can contribute a mean but never delay or fail the
// page.
void CSensorCalibrationMeasuringPage::Evaluate(bool deadline) {
  if (!m_pDataRequest || m_pValidateRequest) return;
  const double limit = GetBladeVarianceLimit();
  const bool late = deadline || GetTickCount() - m_dwStart > kDataWaitMs;
  std::array<double, kWizardSensors> means{};
  for (int index = 0; index < kWizardSensors; ++index) means[index] = kNoValue;
  for (int index = 0; index < kWizardSensors; ++index) {
    if (m_abHaveData[index]) {
      const AveragedValue value = CheckAveragedBuffer(m_buffers[index], limit);
      if (value.m_eCheck == EAveragingCheck::eAccepted) means[index] = value.m_dMean;
      if (!m_wizard.IsEnabled(index)) continue;
      ECalibrationMessage message;
      if (GetAveragingMessage(value.m_eCheck, &message)) return Fail(message, index);
      continue;
    }
    if (!m_wizard.IsEnabled(index)) continue;
    if (!late) return;  // still waiting for this one
    return Fail(ECalibrationMessage::eDataNotAvailable, index);
  }
  // Reached only when each enabled sensor has an accepted mean, so a position is stored as a whole
  // or not at all.
  for (int index = 0; index < kWizardSensors; ++index) m_wizard.SetMeasured(index, m_nPage, means[index]);
  m_pDeadline.reset();
  // Rotation uses only the mean from position 0, so it is validated here, before the operator
  // moves the machine. The page advances when the answer arrives; m_pDataRequest stays set
  // meanwhile and keeps OK from starting again.
  if (m_nPage == 0 && m_wizard.IsEnabled(eWizardRotation)) {
    const double rotation = m_wizard.GetMeasured(eWizardRotation, 0);
    Log("Validate BladeRotation %g", rotation);
    m_pValidateRequest = std::make_shared<const CCalibrateSensorRequest>(kValidateRequest, kRotationSensor, rotation);
    PublishSharedRequest(m_pValidateRequest);
    return;
  }
  Advance();
}

// Opens the next page modally and returns only when that page has closed, so this page is still
// alive beneath it. Stop comes first, which makes this page ignore diagnostics meanwhile, and
// m_bAdvancing blocks its OK and Cancel.
void CSensorCalibrationMeasuringPage::Advance() {
  Stop();
  m_bAdvancing = true;
  const INT_PTR result = m_wizard.RunPage(m_wizard.NextPage(m_nPage), this);
  // Must be cleared before the switch, because OnCancel returns at once while it is set.
  m_bAdvancing = false;
  switch (result) {
    case IDOK: return EndPage(IDOK);
    case IDCANCEL: return OnCancel();
    case kResultRestart: return EndPage(kResultRestart);
    case 3: return EndPage(3);
    default: break;  // Back: measure here again
  }
}

// The confirmation is kept in the wizard, so when a nested page has already asked, the pages below
// close without asking again. Declining leaves this page open, even if the cancel came from a page
// above that has closed.
void CSensorCalibrationMeasuringPage::OnCancel() {
  if (m_bAdvancing) return;
  if (!m_wizard.IsAbandonConfirmed()) {
    const int answer = ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                             "Press OK to close without saving changes, or press Esc to cancel.");
    if (answer == 3) return EndPage(3);
    if (answer != IDOK) return;
  }
  m_wizard.SetAbandonConfirmed(true);
  Stop();
  EndPage(IDCANCEL);
}

// Timer messages end here whether or not they match. A matching one forces a decision: advance,
// validate or report the missing sensor.
LRESULT CSensorCalibrationMeasuringPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage) {
    if (MatchesWindowTimer(m_pDeadline, wParam)) {
      m_pDeadline.reset();
      Evaluate(true);
    }
    return 0;
  }
  return CSensorCalibrationBase::WindowProc(message, wParam, lParam);
}

// ---- the finished page ----

CSensorCalibFinishedDialog::CSensorCalibFinishedDialog(CSensorCalibrationWizard& wizard, CWnd* parent)
    : CSensorCalibrationBase(wizard, 3, parent) {}

// Has to follow the base class, which puts the forward bitmap on the same key.
void CSensorCalibFinishedDialog::OnAfterInit() {
  CSensorCalibrationBase::OnAfterInit();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> finish = keys->GetButton(kForwardKey)) {
      finish->SetBitmapId(0);
      finish->SetCaption("Finish", 0);
    }
}

// While any calibration is unanswered, another press only shows the busy message, so no sensor
// gets it twice.
void CSensorCalibFinishedDialog::OnOK() {
  ShowBusy("Updating");
  for (const auto& request : m_requests)
    if (request) return;
  m_alResults = {};
  m_abAnswered = {};
  for (int index = 0; index < kWizardSensors; ++index) {
    if (!m_wizard.IsEnabled(index)) continue;
    const double value = m_wizard.GetCalibrationValue(index);
    switch (index) {
      case eWizardBladeSlope: Log("Calibrate eCalibrateBladeSlope %g", value); break;
      case eWizardBladePitch: Log("Calibrate eCalibrateBladePitch %g", value); break;
      case eWizardMainfall: Log("Calibrate machine pitch %g", value); break;
      default: Log("Calibrate eCalibrateBladeRotation %g", value); break;
    }
    m_requests[index] =
        std::make_shared<const CCalibrateSensorRequest>(kCalibrateRequest, GetSensorDeviceId(index), value);
    PublishSharedRequest(m_requests[index]);
  }
  m_bSent = true;
}

// Waits for every enabled sensor before judging the outcome, so one failure does not hide the
// answers of the others. Results are collected per sensor because the answers may come in any
// order.
void CSensorCalibFinishedDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response || !m_bSent) return;
  bool matched = false;
  for (int index = 0; index < kWizardSensors; ++index) {
    if (!m_requests[index] || m_requests[index]->GetId() != response->m_dwRequestId) continue;
    m_requests[index].reset();
    m_alResults[index] = response->m_lStatus;
    m_abAnswered[index] = true;
    // Marked as soon as it succeeds, so that if another sensor fails or the page is cancelled, the
    // restore passes over this one.
    if (response->m_lStatus == eResponseDone) m_wizard.MarkCalibrated(index);
    matched = true;
  }
  if (!matched) return;
  for (int index = 0; index < kWizardSensors; ++index)
    if (m_wizard.IsEnabled(index) && !m_abAnswered[index]) return;
  m_bSent = false;
  HideBusy();
  // Only the first failed sensor is reported; the restart then measures all enabled sensors again
  // from page 0.
  for (int index = 0; index < kWizardSensors; ++index) {
    if (!m_wizard.IsEnabled(index) || m_alResults[index] == eResponseDone) continue;
    if (ShowCalibrationMessage(ECalibrationMessage::eSavingFailed, GetSensorDeviceId(index)) == 3) return EndPage(3);
    return EndPage(kResultRestart);
  }
  if (m_wizard.IsEnabled(eWizardMainfall) && HasBladeOnGroundSensor())
    if (Show(GetBladeOnGroundReminder()) == 3) return EndPage(3);
  EndPage(IDOK);
}

// Asks nothing itself: the page below receives the IDCANCEL and puts the abandon question, and
// declining there lets the operator measure that position again.
void CSensorCalibFinishedDialog::OnCancel() {
  // Calibrations already on their way are answered to a page that has gone: the wizard gives
  // those sensors their calibration back.
  EndPage(IDCANCEL);
}

}  // namespace calibration
