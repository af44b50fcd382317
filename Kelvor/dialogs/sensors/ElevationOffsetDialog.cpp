/*
 * Lets the operator edit one vertical offset per blade side, stores the result and, for lasers on
 * masts, holds the dialog open until the masts have answered. OnAfterInit fills m_sides from the
 * settings; after that the edit field holds the live number, and ReadEdit copies it into the shown
 * side before a side change, OK or Cancel. OnOK hands over to ApplyToMasts, which writes the
 * changed offsets and may start a request. Responses, the timer and lost connections then lead to
 * FinishRequest, which either closes the dialog or reverts. A non-null m_pRequest marks that
 * waiting phase, and soft keys, offset switches and OK are ignored during it.
 */
#include "Kelvor/dialogs/sensors/ElevationOffsetDialog.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "devices/handlers/LiftRequests.h"
#include "settings/AppSettings.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/DisplayUnits.h"

namespace sensors {

namespace {

// Marks a value that is not there. SSide spells out the same 1e308 for its defaults and the tests
// use exact comparison, so the two literals must stay equal.
constexpr double kNone = 1e308;
constexpr double kLimit = 300;
constexpr UINT kRangeText = 1235;
constexpr UINT kNegatePicture = 20610;
constexpr int kLaser = eGuidanceSourceLaser;
constexpr int kSonic = eGuidanceSourceSonic;

// Passing the text through "%s" keeps a percent sign in it from being read as a format.
void Log(const char* text) { WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text); }

// Replaces the first occurrence only; text without the placeholder comes back unchanged.
std::string Replace(std::string text, const std::string& placeholder, const std::string& value) {
  if (const size_t at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

// True when the edit holds something that parses as a number. StringToDouble hands back kNone for
// anything else, which is how blank or half-typed text is told apart from 0.
bool HasText(CQM_Edit& edit) {
  char text[64] = {};
  if (edit.m_hWnd) ::GetWindowText(edit.m_hWnd, text, sizeof text);
  return StringToDouble(text, kNone) != kNone;
}

}  // namespace

CElevationOffsetDlg::CElevationOffsetDlg(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {}

// Has to be defined here, where CActionMessageWindow is a complete type, because the header only
// forward-declares it and m_pMessage deletes it. The request is withdrawn only if OnBeforeDestroy
// has not already done so and cleared the pointer.
CElevationOffsetDlg::~CElevationOffsetDlg() {
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  m_pRequestTimer.reset();
  m_pMessage.reset();
}

void CElevationOffsetDlg::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kPicture, m_picture);
  DDX_Control(exchange, kReference, m_reference);
  DDX_Control(exchange, kOffset, m_offset);
}

bool CElevationOffsetDlg::IsMessageShown() const { return m_pMessage && m_pMessage->IsShown(); }

void CElevationOffsetDlg::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  const CVerticalGuidanceSettings settings;
  m_nDistanceUnits = GetDistanceUnits();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(m_nDistanceUnits, false, &units);
  SetDlgItemText(kReferenceUnits, units.m_strLabel.c_str());
  SetDlgItemText(kOffsetUnits, units.m_strLabel.c_str());
  m_nMethod = settings.GetVerticalGuidanceMethod();
  m_sides[eLeft].m_nSource = settings.GetLeftSensorType();
  m_sides[eRight].m_nSource = settings.GetRightSensorType();
  // Linked lasers count as a left side whatever sensor type is set there, so in that method the
  // left side is the one shown and stays so.
  const auto present = [](int source) { return source == kLaser || source == kSonic; };
  const bool left = present(m_sides[eLeft].m_nSource) || m_nMethod == kLinkedLasers;
  const bool right = present(m_sides[eRight].m_nSource);
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  m_nSide = left ? eLeft : eRight;
  // These two captions do more than label the keys: SoftkeyReleased treats a non-empty caption on
  // key 0 as the sign that the sides can be switched.
  if (keys && left && right && m_nMethod != kLinkedLasers) {
    if (auto key = keys->GetButton(0)) key->SetCaption(20308, 0);
    if (auto key = keys->GetButton(1)) key->SetCaption(20309, 0);
  }
  const bool metres = m_nDistanceUnits == eMetres;
  // The stored step is scaled to display units here once, so m_dStep can go straight to Step and
  // into the key captions.
  m_dStep = GetVerticalGuidanceKeys().VerticalOffsetAdjustmentEntry.GetValue() * units.m_dFactor;
  char step[32];
  std::snprintf(step, sizeof step, metres ? "+ %#.3f" : "+ %#.2f", m_dStep);
  // The falling step reuses the rising caption with its first character swapped: in metres a step
  // of 0.01 gives "+ 0.010" and then "- 0.010".
  std::string down = step;
  down[0] = '-';
  if (keys) {
    if (auto key = keys->GetButton(2)) key->SetBitmapId(kNegatePicture);
    if (auto key = keys->GetButton(3)) key->SetCaption(std::string(step), 0);
    if (auto key = keys->GetButton(4)) key->SetCaption(down, 0);
    if (auto key = keys->GetButton(5))
      key->SetCaption(Replace(LoadResourceStringOrEmpty(20285), "%1", metres ? "\n0.000" : "\n0.00"), 0);
  }
  // Needs m_nMethod and both m_nSource values, and must come before ShowSide, which takes a side
  // still at kNone as not benched.
  LoadValues();
  ShowSide();
}

void CElevationOffsetDlg::OnBeforeDestroy() {
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  m_pRequestTimer.reset();
  CSubscribingDialog::OnBeforeDestroy();
}

// Picks getters and setter by sensor, so that later code can write a side without knowing its
// type. m_dOpening keeps the value found at opening as the baseline for change detection and for
// Revert. A side with neither sensor keeps kNone and a null setter, and the writing loops skip it.
void CElevationOffsetDlg::LoadValues() {
  const CVerticalGuidanceSettings settings;
  SSide& left = m_sides[eLeft];
  if (m_nMethod == kLinkedLasers || left.m_nSource == kLaser) {
    left.m_dOffset = left.m_dOpening = settings.GetLeftLaserLiftVerticalOffset();
    left.m_dReference = settings.GetLeftLaserReferenceOffset();
    left.m_setter = &CIncDecSoftkeyDialog::ApplyLeftLaserLiftOffset;
  } else if (left.m_nSource == kSonic) {
    left.m_dOffset = left.m_dOpening = settings.GetLeftSonicLiftVerticalOffset();
    left.m_dReference = settings.GetLeftSonicReferenceOffset();
    left.m_setter = &CIncDecSoftkeyDialog::ApplyLeftSonicLiftOffset;
  }
  SSide& right = m_sides[eRight];
  if (right.m_nSource == kLaser) {
    right.m_dOffset = right.m_dOpening = settings.GetRightLaserLiftVerticalOffset();
    right.m_dReference = settings.GetRightLaserReferenceOffset();
    right.m_setter = &CIncDecSoftkeyDialog::ApplyRightLaserLiftOffset;
  } else if (right.m_nSource == kSonic) {
    right.m_dOffset = right.m_dOpening = settings.GetRightSonicLiftVerticalOffset();
    right.m_dReference = settings.GetRightSonicReferenceOffset();
    right.m_setter = &CIncDecSoftkeyDialog::ApplyRightSonicLiftOffset;
  }
}

void CElevationOffsetDlg::ShowSide() {
  const SSide& side = m_sides[m_nSide];
  UINT caption = 0, picture = 0;
  if (m_nSide == eRight) {
    caption = side.m_nSource == kLaser ? 6060 : 6062;
    picture = 467;
  } else if (m_nMethod == kLinkedLasers) {
    caption = 283;
    picture = 5810;
  } else {
    caption = side.m_nSource == kLaser ? 6059 : 6061;
    picture = 464;
  }
  SetDlgItemText(kSideCaption, LoadResourceStringOrEmpty(caption).c_str());
  m_picture.SetDiagram(picture);
  // One missing value is enough to give up on the side, since an offset has no meaning without its
  // reference. The close is posted rather than called, and m_bBenchMissing makes OnOK skip
  // validation and writing.
  if (side.m_dReference == kNone || side.m_dOffset == kNone) {
    ShowMessageBox(20102, 4336, 20585);
    // Closed once its modal run has begun.
    m_bBenchMissing = true;
    GetDialogSheet().PostMessage(WM_COMMAND, IDOK, 0);
    return;
  }
  ShowValue(m_reference, side.m_dReference);
  ShowValue(m_offset, side.m_dOffset);
  m_offset.SetFocus();
}

// Copies the edit into the shown side if it lies within -300 to 300. On failure the side keeps its
// earlier offset; with quiet set the focus is left alone too, so a side change or Cancel goes on
// with the last accepted value.
bool CElevationOffsetDlg::ReadEdit(bool quiet) {
  CDialogDistanceValueScalerFormatter formatter;
  const double minimum = -kLimit, maximum = kLimit;
  if (ValidateEditAgainstLimits(&m_offset, kRangeText, &minimum, &maximum, &minimum, &maximum, formatter, false,
                                quiet)) {
    m_sides[m_nSide].m_dOffset = GetEditValue(m_offset);
    return true;
  }
  if (!quiet) m_offset.SetFocus();
  return false;
}

void CElevationOffsetDlg::SetValue(double metres) {
  store::CKeyID<double> key = GetVerticalGuidanceKeys().LeftLaserReferenceOffset;
  ShowIfValid(m_offset, metres, key);
}

void CElevationOffsetDlg::Step(double displayUnits) {
  IncrementKey(m_offset, displayUnits, GetVerticalGuidanceKeys().LeftLaserReferenceOffset);
}

void CElevationOffsetDlg::SoftkeyReleased(int index) {
  if (m_pRequest) return;
  const bool twoSides = GetSoftkeyButtons() && GetSoftkeyButtons()->GetButton(0) &&
                        !GetSoftkeyButtons()->GetButton(0)->GetCaption().empty();
  switch (index) {
    case 0:
      if (twoSides && m_nSide == eRight) {
        // Must run before m_nSide changes, because ReadEdit stores into the side that m_nSide
        // names.
        ReadEdit(true);
        m_nSide = eLeft;
        ShowSide();
      }
      break;
    case 1:
      if (twoSides && m_nSide == eLeft) {
        ReadEdit(true);
        m_nSide = eRight;
        ShowSide();
      }
      break;
    case 2:
      // An edit without a number is left as it is instead of being negated.
      if (HasText(m_offset)) SetValue(-GetEditValue(m_offset));
      break;
    case 3: Step(m_dStep); break;
    case 4: Step(-m_dStep); break;
    case 5: SetValue(0); break;
    default: break;
  }
}

void CElevationOffsetDlg::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) {
  if (!event || m_pRequest) return;
  const unsigned code = static_cast<unsigned>(event->GetEvent());
  if (code != kOffsetUp && code != kOffsetDown) return;
  const unsigned sides = event->GetParam();
  // Bit 4 of the parameter means the left switch and bit 1 the right, and a switch acts only on
  // the side being shown. With the right side shown, 4 is ignored while 1 or 5 steps the value.
  // Linked lasers share one offset, so either switch will do.
  if (m_nMethod == kLinkedLasers || (m_nSide == eLeft && (sides & 4)) || (m_nSide == eRight && (sides & 1)))
    Step(code == kOffsetUp ? m_dStep : -m_dStep);
}

// Reports for each side whether a laser sits on a mast that has to move. Both outputs are set on
// every call, and without a machine both are false, which leads callers down the path without
// masts.
bool CElevationOffsetDlg::IsMastCase(bool* left, bool* right) const {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  *left = machine && m_sides[eLeft].m_nSource == kLaser && machine->IsLeftMastUW755();
  *right = machine && m_sides[eRight].m_nSource == kLaser && machine->IsRightMastUW755();
  return *left || *right;
}

void CElevationOffsetDlg::OnOK() {
  if (m_bBenchMissing) {
    CSubscribingDialog::OnOK();
    return;
  }
  if (m_pRequest) return;
  if (!ReadEdit(false)) return;
  bool started = false;
  ApplyToMasts(&started);
  // started is true both when a request is pending and when the change was refused; in either case
  // the dialog must stay open.
  if (!started) CSubscribingDialog::OnOK();
}

void CElevationOffsetDlg::ApplyToMasts(bool* started) {
  bool leftMast = false, rightMast = false;
  if (IsMastCase(&leftMast, &rightMast)) {
    // A mast that cannot move refuses the change before anything is written.
    if ((leftMast && !IsDeviceConnected(kLeftMast)) || (rightMast && !IsDeviceConnected(kRightMast))) {
      Log("Can't continue as the UW's are in a bad way.");
      // Besides the settings this resets the edit and m_dOffset, so the operator starts again from
      // the offset at opening.
      Revert();
      ShowMessageBox(1502, 1503, 20509);
      *started = true;  // the dialog stays open
      return;
    }
  }
  const CVerticalGuidanceSettings settings;
  {
    // The inner block ends the change set's life before the request below reads the offsets back
    // through settings. Differences under 1e-9 do not count as a change.
    store::CChangeSet changes;
    for (const SSide& side : m_sides)
      if (side.m_setter && side.m_dOffset != kNone && std::fabs(side.m_dOffset - side.m_dOpening) >= 1e-9)
        side.m_setter(settings, side.m_dOffset, &changes);
  }
  if (leftMast || rightMast) {
    // Taken before the message window appears, so that FinishRequest can give the focus back.
    m_hFocusBefore = ::GetFocus();
    ShowMessage(1650, 20086);
    // One request carries both offsets but each mast answers for itself, so two masts mean two
    // responses to wait for. The request goes out even if neither offset was changed.
    m_nExpected = leftMast && rightMast ? 2 : 1;
    m_bCancelling = m_bInvalid = m_bFailed = false;
    m_pRequest =
        std::make_shared<const CVerticalOffsetRequest>(kMastRequest, settings.GetLeftLaserLiftVerticalOffset(),
                                                       settings.GetRightLaserLiftVerticalOffset(), kRequestTimeoutMs);
    // Answers that never come end as a failure at the request's time-out.
    m_pRequestTimer = StartWindowTimer(m_hWnd, kRequestTimeoutMs, false);
    // Published last, when the counter, the flags and m_pRequest are in place for the response
    // handler to match against.
    PublishSharedRequest(m_pRequest);
    *started = true;
  } else if (m_sides[eLeft].m_nSource == kLaser || m_sides[eRight].m_nSource == kLaser) {
    // Without masts nothing is tracked: started stays false and OnOK closes the dialog straight
    // away.
    PublishRequest(new CVerticalOffsetRequest(kReceiverRequest, settings.GetLeftLaserLiftVerticalOffset(),
                                              settings.GetRightLaserLiftVerticalOffset(), kRequestTimeoutMs));
  }
}

void CElevationOffsetDlg::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // The id check drops answers to other requests, including late ones to a request already given
  // up.
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  Log("The response is ours");
  if (m_nExpected > 0) --m_nExpected;
  // The flags gather over all answers. With two masts, an out-of-range answer followed by a
  // success takes m_nExpected from 2 to 1 to 0 and leaves both m_bInvalid and m_bFailed set, so
  // the whole change is reverted.
  m_bInvalid = m_bInvalid || response->m_lStatus == eLiftOutOfMastRange;
  // Only a full success keeps the new offsets.
  m_bFailed = m_bFailed || response->m_lStatus != eResponseDone;
  if (m_nExpected > 0) {
    Log("Waiting for more responses");
    return;
  }
  FinishRequest();
}

// Common end of a request, reached from the last response or from the time-out. m_pRequest is
// cleared before any message box opens, so the dialog accepts input again afterwards.
void CElevationOffsetDlg::FinishRequest() {
  m_pRequestTimer.reset();
  DeleteMessage();
  m_pRequest.reset();
  if (m_hFocusBefore && ::IsWindow(m_hFocusBefore)) ::SetFocus(m_hFocusBefore);
  // Tested first, so a cancelled request closes the dialog without an error box, whatever the
  // masts answered.
  if (m_bCancelling) {
    Revert();
    CSubscribingDialog::OnCancel();
    return;
  }
  // The offsets at opening are back before the operator reads why.
  if (m_bInvalid) {
    // An out-of-range answer sets m_bFailed as well, so this case has to come before the general
    // failure to get its own text.
    Log("Invalid offset response");
    Revert();
    ShowMessageBox(1502, 3430, 20509);
    return;
  }
  if (m_bFailed) {
    Revert();
    ShowMessageBox(1502, 1503, 20509);
    return;
  }
  CSubscribingDialog::OnOK();
}

void CElevationOffsetDlg::Revert() {
  Log("Reverting changes");
  const CVerticalGuidanceSettings settings;
  store::CChangeSet changes;
  // Both sides are written back, not just the changed ones, and m_dOffset follows so that a later
  // Cancel sees no change.
  for (SSide& side : m_sides)
    if (side.m_setter && side.m_dOpening != kNone) {
      side.m_setter(settings, side.m_dOpening, &changes);
      side.m_dOffset = side.m_dOpening;
    }
  changes.Commit();
  if (m_sides[m_nSide].m_dOffset != kNone) ShowValue(m_offset, m_sides[m_nSide].m_dOffset);
}

// Only asks for the cancellation. m_pRequest and the timer stay, so the remaining answers are
// still counted, and if none come the time-out ends the wait.
void CElevationOffsetDlg::CancelRequest() {
  if (!m_pRequest) {
    Log("No Request to cancel");
    return;
  }
  Log("Canceling Request");
  PublishRequestUpdate(0, m_pRequest);
  DeleteMessage();
  Invalidate();
  ShowMessage(20084, 0);
  m_bCancelling = true;
}

void CElevationOffsetDlg::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  // Only a lost connection during a request matters, and below only if that device is a mast
  // taking part in it. The cancellation then ends in FinishRequest with the old offsets restored
  // and the dialog closed.
  if (!info || !m_pRequest || info->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected) return;
  bool leftMast = false, rightMast = false;
  IsMastCase(&leftMast, &rightMast);
  if (info->m_nSystemDevice == kLeftMast && leftMast) {
    Log("UW755 left not configured - canceling request");
    CancelRequest();
  } else if (info->m_nSystemDevice == kRightMast && rightMast) {
    Log("UW755 right not configured - canceling request");
    CancelRequest();
  }
}

void CElevationOffsetDlg::OnCancel() {
  if (m_pRequest) {
    // The first Cancel starts the cancellation and further ones are swallowed; FinishRequest
    // closes the dialog later.
    if (!m_bCancelling) CancelRequest();
    return;
  }
  // Picks up a number still in the edit, so that the question about unsaved changes covers it too.
  ReadEdit(true);
  bool changed = false;
  for (const SSide& side : m_sides)
    changed = changed || (side.m_dOffset != kNone && std::fabs(side.m_dOffset - side.m_dOpening) >= 1e-9);
  if (changed && ShowMessageBox(20102, 20103, 20104) != IDOK) return;
  CSubscribingDialog::OnCancel();
}

LRESULT CElevationOffsetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pRequestTimer, wParam)) {
    m_pRequestTimer.reset();
    if (m_pRequest) {
      WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning}, "Mast request %lu not answered in time",
                 static_cast<unsigned long>(m_pRequest->GetId()));
      PublishRequestUpdate(0, m_pRequest);
      // Stops waiting for the missing answers and counts them as a failure. If a cancellation was
      // under way, FinishRequest still takes the cancel path.
      m_nExpected = 0;
      m_bFailed = true;
      FinishRequest();
    }
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

void CElevationOffsetDlg::ShowMessage(UINT text, UINT secondary) {
  // The window exists only from OnAfterInit onwards.
  if (!m_pMessage) return;
  m_pMessage->Show(LoadResourceString(text), secondary ? LoadResourceString(secondary) : std::string());
}

void CElevationOffsetDlg::DeleteMessage() {
  if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
}

}  // namespace sensors
