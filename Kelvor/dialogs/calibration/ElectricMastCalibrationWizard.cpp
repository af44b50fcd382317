/*
 * Runs the mast calibration as a small state machine behind modal pages. OK sends a lower request,
 * its answers start a pause timer, the end of the pause sends the calibration request, and those
 * answers open the next page. One request is held at a time, and answers are matched to it by id,
 * so a late answer to an earlier request has no effect. Each page's dialog result travels back
 * through the nested DoModal calls: 4 keeps the page underneath open, while IDOK, IDCANCEL and 3
 * close it as well. Settings touched by a linked run are put back from values saved in the
 * constructor.
 */
#include "Kelvor/dialogs/calibration/ElectricMastCalibrationWizard.h"

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "devices/handlers/LiftRequests.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace calibration {

namespace {

// These four are the device numbers handed to IsDeviceConnected and GetDeviceExpectation.
constexpr int kLeftMast = 49;
constexpr int kRightMast = 50;
constexpr int kLeftReceiver = 51;
constexpr int kRightReceiver = 52;
// The expectation value that makes an unconnected electric mast an error; with another value the
// wizard goes on without that mast.
constexpr int kInUse = 2;
constexpr int kBackKey = 4;
constexpr int kForwardKey = 5;
constexpr const char* kPressOk = "Press OK to continue.";
constexpr const char* kStopMasts = "Press Esc to stop the mast(s).";
constexpr const char* kSensorError = "Sensor Calibration Error";
constexpr const char* kNotConnected = "The sensor is not connected or configured properly.";
constexpr int kMetres = 1;

// The text goes through "%s", so a percent sign in it is printed and not read as a format.
void Log(LONG level, const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text); }

// Mast type 1 counts as electric; another value, such as 2, does not.
bool IsElectricMast(const CRegEntryID& type) { return ReadByte(ESection::eDimensions, type) == 1; }

// The entry that holds the offset of the current bolt hole (bolt hole 1 when it has none).
const CRegEntryID& ShownOffsetEntry() {
  const CRegEntryID* entry = GetLinkedCalibrationOffsetEntry();
  return entry ? *entry : regid::Dimensions::LinkedCalibrationOffset_n[0];
}

std::string UnitAbbreviation() {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  return units.m_strLabel;
}

}  // namespace

// The value is read through a function and not captured once, so each reading looks up the entry
// of the present bolt hole and sees an offset the masts have just stored. A factor of zero or
// below gives way to 1.0, which leaves the stored number unscaled.
std::unique_ptr<UI::CRegDoubleAsStatic> MakeLinkedOffsetDisplay(int controlId) {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  const bool metres = GetDistanceUnits() == kMetres;
  return std::make_unique<UI::CRegDoubleAsStatic>(
      controlId, [] { return ReadDouble(ESection::eDimensions, ShownOffsetEntry()); },
      units.m_dFactor > 0 ? units.m_dFactor : 1.0, metres ? 3 : 2);
}

// With back false the Back key is left as the page has it. The forward key is set either way:
// Finish is a caption without a bitmap, forward is a bitmap with an empty caption.
void SetWizardKeys(CQM_SoftkeyDialog& page, bool back, bool finish) {
  CSoftkeyButtonArray* keys = page.GetSoftkeyButtons();
  if (!keys) return;
  if (back)
    if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(kBackKey)) {
      key->SetCaption("Back", 0);
      key->SetBitmapId(20216);
    }
  if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(kForwardKey)) {
    key->SetBitmapId(finish ? 0 : 20215);
    key->SetCaption(finish ? "Finish" : std::string(), 0);
  }
}

// ---- the first page ----

CCalibrateElectricMastWizard::CCalibrateElectricMastWizard(bool linked, CWnd* parent)
    : CSubscribingDialog(kDialogId, parent),
      m_bLinked(linked),
      m_strCaption(linked ? "Linked UW755 Calibration" : "Calibrate Electric Mast(s)"),
      m_dSavedOffset(ReadDouble(ESection::eDimensions, ShownOffsetEntry())) {
  // Read here, before CheckConnections can change the method and sensor types, so that
  // RestoreAtEnd has the values from before the run.
  const CVerticalGuidanceSettings guidance;
  m_nSavedMethod = guidance.GetVerticalGuidanceMethod();
  m_nSavedLeft = guidance.GetLeftSensorType();
  m_nSavedRight = guidance.GetRightSensorType();
}

// Repeats what OnBeforeDestroy does, for a wizard destroyed without its window having gone through
// that call. Both steps tolerate a second run: no held request means no cancel update, and
// m_bRestored ends the restore early.
CCalibrateElectricMastWizard::~CCalibrateElectricMastWizard() {
  StopHeldRequest();
  RestoreAtEnd();
}

void CCalibrateElectricMastWizard::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  // The controls are attached on the first exchange; once the picture has a window, later
  // exchanges leave both alone.
  if (m_picture.m_hWnd) return;
  DDX_Control(exchange, kPicture, m_picture);
  DDX_Control(exchange, kPressForward, m_pressForward);
}

void CCalibrateElectricMastWizard::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_message = std::make_unique<CActionMessageWindow>(this);
  GetDialogSheet().SetWindowText(m_strCaption.c_str());
  SetWindowText(m_strCaption.c_str());
  m_picture.SetBitmap(kPictureBitmap);
  if (m_bLinked)
    ::SetDlgItemText(m_hWnd, kText,
                     "Prior to measuring the elevation offset, the electric masts must be lowered in order to "
                     "determine their retracted positions.");
  SetWizardKeys(*this, false, false);
  m_nStep = eIdle;
  // Runs once the page is set up, because the check shows its own message box and a failure has to
  // close an existing sheet. Nothing has been sent to the masts at this point.
  if (!CheckConnections()) {
    m_bCancelled = true;
    GetDialogSheet().EndDialog(IDCANCEL);
  }
}

// Returns false after telling the operator what is missing. The mast check applies to both modes;
// the receivers, the guidance method and the bolt hole matter in linked mode alone.
bool CCalibrateElectricMastWizard::CheckConnections() {
  // All three conditions are needed: an electric mast that is unconnected with expectation 2 stops
  // the wizard, but with expectation 1, or with a mast of type 2, it goes on.
  auto missing = [](const CRegEntryID& type, int device) {
    return IsElectricMast(type) && !IsDeviceConnected(device) && GetDeviceExpectation(device) == kInUse;
  };
  if (missing(regid::Dimensions::LeftMastType, kLeftMast) || missing(regid::Dimensions::RightMastType, kRightMast)) {
    ShowMessageBoxStrings(kSensorError, kNotConnected, std::string("Check the UW755 connection.\n\n") + kPressOk);
    return false;
  }
  if (!m_bLinked) return true;
  if (!IsDeviceConnected(kLeftReceiver) || !IsDeviceConnected(kRightReceiver)) {
    ShowMessageBoxStrings(kSensorError, kNotConnected,
                          std::string("Check the laser receiver connections.\n\n") + kPressOk);
    return false;
  }
  // Where the linked method is not offered, the settings stay as they are and the run still goes
  // on. The three values are put into one change set.
  if (m_nSavedMethod != kLinkedMethod && IsVerticalGuidanceMethodAvailable(kLinkedMethod, kLaserSource, kLaserSource)) {
    const CVerticalGuidanceSettings guidance;
    store::CChangeSet changes;
    guidance.SetVerticalGuidanceMethod(kLinkedMethod, &changes);
    guidance.SetLeftSensorType(kLaserSource, &changes);
    guidance.SetRightSensorType(kLaserSource, &changes);
    // Set before the bolt hole check below, since a failure there also ends the wizard and
    // RestoreAtEnd must then undo the change.
    m_bGuidanceChanged = true;
  }
  if (IsGrader() && (IsLeftMastFitted() || IsRightMastFitted())) {
    const int hole = ReadByte(ESection::eDimensions, regid::Dimensions::CurrentBoltHole);
    const CRegistry* registry = GetRegistry();
    if (!registry || !registry->IsBoltHoleDefined(hole)) {
      ShowMessageBoxStrings(kSensorError, "No bolt hole selected",
                            std::string("You must select a bolt hole before performing a linked UW755 "
                                        "calibration.\n\n") +
                                kPressOk);
      return false;
    }
  }
  return true;
}

// The request, the expected count and the give-up timer are all in place before the request is
// published, so an answer that arrives during the publish is already recognised and counted.
void CCalibrateElectricMastWizard::SendRequest(LONG kind, bool left, bool right) {
  auto request = std::make_shared<const CSideSpecificRequest>(kind, 0, kRequestTimeoutMs, left, right);
  m_pRequest = request;
  // Every connected mast handler answers: a named mast when it has done the work, the other one
  // at once; a mast that is not connected says nothing and is not waited for.
  m_nExpected = (IsDeviceConnected(kLeftMast) ? 1 : 0) + (IsDeviceConnected(kRightMast) ? 1 : 0);
  // Fires at 10000 + 1000 = 11000 ms, after the request's own time-out has had its chance to
  // produce an answer.
  m_pGiveUp = StartWindowTimer(m_hWnd, kRequestTimeoutMs + kGiveUpMarginMs, false);
  PublishSharedRequest(request);
}

// May be called at any time and more than once: the cancel update goes out only while a request is
// held, and releasing it makes the next call silent.
void CCalibrateElectricMastWizard::StopHeldRequest() {
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  ReleaseRequest();
}

// Drops the request without a cancel update, for the case where the masts have answered. Resetting
// the give-up timer with it keeps a completed request from being reported as a lost mast.
void CCalibrateElectricMastWizard::ReleaseRequest() {
  m_pRequest.reset();
  m_pGiveUp.reset();
  m_nExpected = 0;
}

void CCalibrateElectricMastWizard::OnOK() {
  // Enter or the forward key during a move, the pause or a cancel is ignored, so a second request
  // cannot replace the held one.
  if (m_nStep != eIdle) return;
  const bool left = IsLeftMastUW755();
  const bool right = IsRightMastUW755();
  // With no UW755 on either side nothing is sent and the operator gets the failure box straight
  // away.
  if (!left && !right) return MastFailure();
  m_nStep = eLowering;
  m_message->Show("Lowering mast(s) ...", kStopMasts);
  SendRequest(LiftRequest::kLower, left, right);
}

void CCalibrateElectricMastWizard::SoftkeyReleased(int index) {
  if (index == kForwardKey) OnOK();
}

// The request is released and the step set to idle before the message box opens. Messages are
// still handled while the box is up, and an answer from the other mast then finds no held request
// and is dropped. Afterwards the wizard stays on its first page for another try, unless the box
// returned 3.
void CCalibrateElectricMastWizard::MastFailure() {
  Log(eTraceDebug, "UW755 calibration failed");
  // The other mast stops too.
  StopHeldRequest();
  m_pPause.reset();
  if (m_message) m_message->Hide(0);
  m_nStep = eIdle;
  const int answer = ShowMessageBoxStrings("Electric mast failure",
                                           "Please check that the electric mast is operating properly.", kPressOk);
  if (answer == 3) EndWizard(3);
}

// Counts answers down to zero. With two connected masts the first good answer takes the count from
// 2 to 1 and nothing else happens; the second takes it to 0 and moves the wizard on.
void CCalibrateElectricMastWizard::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  if (response->m_lStatus == 13) return;  // progress
  if (m_nExpected > 0) --m_nExpected;
  // One bad answer is enough while lowering or calibrating. While cancelling, a status other than
  // done is still an answer, as a stopped mast has not finished its work.
  if (response->m_lStatus != eResponseDone && (m_nStep == eLowering || m_nStep == eCalibrating)) return MastFailure();
  if (m_nExpected == 0) OnAllAnswered();
}

void CCalibrateElectricMastWizard::OnAllAnswered() {
  // Released first, because the next step may send a request of its own or open a modal page
  // during which the old timer must not fire.
  ReleaseRequest();
  switch (m_nStep) {
    case eLowering:
      m_pPause = StartWindowTimer(m_hWnd, kPauseMs, false);
      m_message->Show("Calibrating mast(s) ...", kStopMasts);
      m_nStep = ePause;
      return;
    case eCalibrating:
      m_message->Hide(0);
      m_nStep = eIdle;
      RunNextPage();
      return;
    case eCancelling:
      // The cancel message is asked to stay up for up to a second, while the step is idle at once.
      m_message->Hide(1000);
      m_nStep = eIdle;
      return;
    default: return;
  }
}

// Called with the step idle and no request held. A result of 4, from Back on the next page,
// matches neither test, so the first page stays and OK can start the masts again.
void CCalibrateElectricMastWizard::RunNextPage() {
  INT_PTR result = IDCANCEL;
  if (m_bLinked) {
    CLinkedElevationPage page(this);
    result = page.DoModal();
  } else {
    CElectricMastFinishPage page(false, this);
    result = page.DoModal();
  }
  // Must come before EndWizard, since the restore that follows the closing reads this flag to
  // decide whether the new offset stays.
  if (result == IDOK) m_bFinished = true;
  if (result == IDOK || result == IDCANCEL || result == 3) EndWizard(result);
}

void CCalibrateElectricMastWizard::EndWizard(INT_PTR result) {
  StopHeldRequest();
  m_pPause.reset();
  if (m_message) m_message->Hide(0);
  if (result != IDOK) m_bCancelled = true;
  // Without a window there is no dialog to end; the request and the timer have been dealt with
  // above either way.
  if (m_hWnd) GetDialogSheet().EndDialog(static_cast<int>(result));
}

LRESULT CCalibrateElectricMastWizard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage) {
    if (MatchesWindowTimer(m_pPause, wParam)) {
      m_pPause.reset();
      // A pause that Esc has ended leaves the step idle, and a timer message still queued from it
      // must not start the calibration.
      if (m_nStep == ePause) {
        m_nStep = eCalibrating;
        SendRequest(LiftRequest::kBottomCalibration, IsElectricMast(regid::Dimensions::LeftMastType),
                    IsElectricMast(regid::Dimensions::RightMastType));
      }
    } else if (MatchesWindowTimer(m_pGiveUp, wParam)) {
      // A mast that never answered: stopped, and reported as a failure.
      m_pGiveUp.reset();
      if (m_nStep == eCancelling) {
        // The masts were already told to stop when Esc was pressed; they are told once more, and
        // the wait then ends as if they had answered.
        StopHeldRequest();
        OnAllAnswered();
      } else {
        Log(eTraceWarning, "Electric mast calibration: a mast did not answer in time");
        MastFailure();
      }
    }
    // Timer messages end here even when they match neither timer, for instance one left over from
    // a timer since reset.
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

// What Esc does depends on the step. A second Esc while cancelling falls to the default and
// changes nothing.
void CCalibrateElectricMastWizard::OnCancel() {
  switch (m_nStep) {
    case eIdle: return EndWizard(IDCANCEL);
    case eLowering:
    case eCalibrating:
      // The request is kept after the update, unlike in StopHeldRequest, so that the masts'
      // answers still match it and are counted. The give-up timer keeps running too and ends the
      // wait if one stays silent.
      PublishRequestUpdate(0, m_pRequest);
      m_message->Show("Canceling ...", std::string());
      m_nStep = eCancelling;
      return;
    case ePause:
      // No request is held during the pause, so stopping the timer is all it takes to keep the
      // calibration from being sent.
      m_pPause.reset();
      m_message->Hide(0);
      m_nStep = eIdle;
      return;
    default: return;
  }
}

// Stops the masts before the base class goes on with the shutdown.
void CCalibrateElectricMastWizard::OnShutdown() {
  StopHeldRequest();
  m_pPause.reset();
  m_bCancelled = true;
  CSubscribingDialog::OnShutdown();
}

void CCalibrateElectricMastWizard::OnBeforeDestroy() {
  StopHeldRequest();
  m_pPause.reset();
  RestoreAtEnd();
  CSubscribingDialog::OnBeforeDestroy();
}

// Runs its body once, from OnBeforeDestroy or the destructor, whichever comes first. The offset
// and the guidance settings are handled separately, since a finished run keeps its offset but
// still gives the guidance method back.
void CCalibrateElectricMastWizard::RestoreAtEnd() {
  if (m_bRestored) return;
  m_bRestored = true;
  if (m_bLinked && m_bFinished) {
    // A finished run keeps the measured offset and sets the adjustment to it back to zero.
    WriteDouble(ESection::eDimensions, regid::Dimensions::LinkedElevationOffsetAdjustment, 0.0, eLogNever);
    PublishConfigurationChange(50, 0);
    PublishConfigurationChange(51, 0);
  } else if (m_bLinked) {
    const int type = ReadMachineType();
    const CRegistry* registry = GetRegistry();
    const int hole = ReadByte(ESection::eDimensions, regid::Dimensions::CurrentBoltHole);
    const bool grader = type == eGrader;
    const bool excavator = type == eExcavator || type == eBackhoeLoader;
    // Excavators and backhoe loaders get no write here, and a grader gets one only while its
    // current bolt hole is defined. On a dozer an offset saved as 0.012 is written back over a
    // newly measured 0.034.
    if (!excavator && (!grader || (registry && registry->IsBoltHoleDefined(hole))))
      WriteDouble(ESection::eDimensions, ShownOffsetEntry(), m_dSavedOffset, eLogNever);
  }
  if (m_bGuidanceChanged) {
    m_bGuidanceChanged = false;
    // The saved combination is tested again because it may no longer be offered; it is then left
    // unset and a warning is traced.
    if (IsVerticalGuidanceMethodAvailable(m_nSavedMethod, m_nSavedLeft, m_nSavedRight)) {
      const CVerticalGuidanceSettings guidance;
      store::CChangeSet changes;
      guidance.SetVerticalGuidanceMethod(m_nSavedMethod, &changes);
      guidance.SetLeftSensorType(m_nSavedLeft, &changes);
      guidance.SetRightSensorType(m_nSavedRight, &changes);
    } else {
      Log(eTraceWarning, "Could not restore sensors to prebench configuration");
    }
  }
}

// ---- the elevation page ----

CLinkedElevationPage::CLinkedElevationPage(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_pEntry(std::make_unique<UI::CRequestEntry>(
          kLinkedCalibration, 0, CCalibrateElectricMastWizard::kRequestTimeoutMs, 2,
          std::make_unique<UI::CActionMessageWindowProgressHandler>("Calibrating Mast Elevations...", kStopMasts),
          std::make_unique<UI::CQMMessageBoxFunctor>(
              "Electric mast failure",
              "Linked Elevation Calibration failed. Check for unwanted laser strikes from reflections or another "
              "laser transmitter. Check Electric Masts and Laser Receivers.",
              kPressOk))),
      m_pPicture(std::make_unique<UI::CBitmapControl>(kPicture, kPictureBitmap)),
      m_pOffset(MakeLinkedOffsetDisplay(kOffset)) {}

CLinkedElevationPage::~CLinkedElevationPage() = default;

void CLinkedElevationPage::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  GetDialogSheet().SetWindowText("Linked UW755 Calibration");
  // FALSE means data goes towards the controls, nothing is read from them. The picture gets this
  // exchange before it is initialised.
  CDataExchange exchange(this, FALSE);
  m_pPicture->DoDataExchange(&exchange);
  m_pPicture->Initialise(this);
  m_pOffset->Initialise(this);
  m_pEntry->Initialise(this);
  ::SetDlgItemText(m_hWnd, kUnit, UnitAbbreviation().c_str());
  SetWizardKeys(*this, true, false);
}

// The entry sends the linked request and is given this page as the object whose Proceed opens the
// finish page.
void CLinkedElevationPage::OnOK() { m_pEntry->Proceed(this); }

// After Back on the finish page (result 4) this page stays open, so the entry is reset for another
// measurement and the display is refreshed with the offset just stored. Other results close this
// page with the same value for RunNextPage to act on.
void CLinkedElevationPage::Proceed() {
  CElectricMastFinishPage page(true, this);
  const INT_PTR result = page.DoModal();
  m_pEntry->Reset();
  m_pOffset->Update();
  if (result == IDOK || result == IDCANCEL || result == 3) GetDialogSheet().EndDialog(static_cast<int>(result));
}

void CLinkedElevationPage::OnCancel() {
  // Esc while measuring stops the masts; the page stays until they have answered.
  if (!m_pEntry->CanCancel()) return;
  GetDialogSheet().EndDialog(IDCANCEL);
}

void CLinkedElevationPage::SoftkeyReleased(int index) {
  // Back is ignored while the entry is busy, so the page cannot close over a measurement in
  // progress.
  if (index == kBackKey && m_pEntry->IsIdle()) GetDialogSheet().EndDialog(4);
  if (index == kForwardKey) OnOK();
}

// ---- the finish page ----

CElectricMastFinishPage::CElectricMastFinishPage(bool linked, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_bLinked(linked) {
  // Left null in the plain mode; OnAfterInit takes that as the sign to hide the offset controls.
  if (linked) m_pOffset = MakeLinkedOffsetDisplay(kOffset);
}

void CElectricMastFinishPage::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  GetDialogSheet().SetWindowText(m_bLinked ? "Linked UW755 Calibration" : "Calibrate Electric Mast(s)");
  if (m_pOffset) {
    m_pOffset->Initialise(this);
    ::SetDlgItemText(m_hWnd, kUnit, UnitAbbreviation().c_str());
  } else {
    // The label, value and unit share the dialog with the linked mode and would be empty here.
    for (int id : {kLabel, kOffset, kUnit})
      if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  }
  SetWizardKeys(*this, true, true);
}

// Reads the text from the control itself, cut to 63 characters and the terminator if it is longer.
std::string CElectricMastFinishPage::GetOffsetText() const {
  char text[64] = {};
  ::GetDlgItemText(m_hWnd, kOffset, text, sizeof text);
  return text;
}

void CElectricMastFinishPage::OnOK() { GetDialogSheet().EndDialog(IDOK); }

void CElectricMastFinishPage::OnCancel() {
  // The linked page holds a new offset: leaving it asks first.
  if (m_bLinked) {
    // Only OK abandons the run; Esc in the box keeps the page open. The IDCANCEL below then passes
    // through both pages underneath, m_bFinished stays false, and RestoreAtEnd deals with the old
    // offset.
    const int answer = ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                             "Press OK to close without saving changes, or press Esc to cancel.");
    if (answer == 3) return GetDialogSheet().EndDialog(3);
    if (answer != IDOK) return;
  }
  GetDialogSheet().EndDialog(IDCANCEL);
}

void CElectricMastFinishPage::SoftkeyReleased(int index) {
  // Back does not ask, since the run is not abandoned: 4 leaves the page underneath open.
  if (index == kBackKey) GetDialogSheet().EndDialog(4);
  if (index == kForwardKey) OnOK();
}

}  // namespace calibration
