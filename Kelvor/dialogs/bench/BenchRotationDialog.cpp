/*
 * Shows a modal dialog that asks the operator to face the machine the right way, then sends one
 * request and waits for its answer. The caption id fixes the mode for the dialog's life, and
 * OnAfterInit fills the matching screen from it. OnOK publishes the request and keeps it in
 * m_pRequest, which ProcessMessage uses to recognise the answer and CancelRequest uses to withdraw
 * it. m_bRequestSent outlives m_pRequest during a cancel, so that OK stays blocked until the
 * messages have gone.
 */
#include "Kelvor/dialogs/bench/BenchRotationDialog.h"

#include <string>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"

namespace bench {

namespace {

constexpr UINT kBenchRotationInitiated = 221;
constexpr UINT kFaceGrade = 222;
constexpr UINT kFaceSlope = 223;
constexpr UINT kFaceProfile = 224;
constexpr UINT kProfileDirection = 214;
constexpr UINT kPressOkOrEsc = 232;
constexpr UINT kMethodDirection = 250;
constexpr UINT kSettingDirection = 263;
constexpr UINT kBenching = 20567;
constexpr UINT kPressEscToCancel = 20086;
constexpr UINT kCanceling = 20084;
constexpr UINT kMainfall = 2950;
constexpr UINT kCrossSlope = 2385;
constexpr UINT kDualSlopeBitmap = 5291;
constexpr UINT kSlopeBitmap = 5488;
constexpr UINT kSetDirectionBitmap = 5612;
constexpr unsigned int kDirectionChanged = 62;

void Log(const char* format, int value) { WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, format, value); }

}  // namespace

// Mode 0 belongs to the bench rotation caption alone; any other caption id gives mode 1, and
// neither member can change afterwards.
C2DHexBenchRotationDialog::C2DHexBenchRotationDialog(UINT captionId, CWnd* parent)
    : CSubscribingDialog(kDialogId, parent),
      m_nCaptionId(captionId),
      m_nMode(captionId == kBenchRotationCaption ? 0 : 1) {}

// Covers a dialog destroyed without passing through the other closing paths. After one of them has
// run, CancelRequest finds no request and does nothing.
C2DHexBenchRotationDialog::~C2DHexBenchRotationDialog() {
  CancelRequest();
  m_pProgress.reset();
}

void C2DHexBenchRotationDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kPicture, m_picture);
  DDX_Control(exchange, kValue, m_value);
  DDX_Control(exchange, kSecondValue, m_secondValue);
}

// An id without a control is skipped silently, so a template may lack one of the texts.
void C2DHexBenchRotationDialog::SetText(int id, const std::string& text) {
  if (CWnd* control = GetDlgItem(id)) control->SetWindowText(text.c_str());
}

void C2DHexBenchRotationDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  const std::string caption = LoadResourceString(m_nCaptionId);
  GetDialogSheet().SetWindowText(caption.c_str());
  SetWindowText(caption.c_str());
  m_pProgress = std::make_unique<CActionMessageWindow>(this);
  if (m_nMode == 0)
    FillBenchRotationScreen();
  else if (m_nMode == 1)
    FillSetDirectionScreen();
  else
    Log("Unknown dialog mode: %d", m_nMode);
}

void C2DHexBenchRotationDialog::FillBenchRotationScreen() {
  SetText(kHeading, LoadResourceString(kBenchRotationInitiated));
  SetText(kPrompt, LoadResourceString(kPressOkOrEsc));
  const CVerticalGuidanceSettings guidance;
  const int method = guidance.GetVerticalGuidanceMethod();
  // The method decides which directions are shown: 14 has a grade and a cross slope, while 13 and
  // 15 have one value and hide the second control. With another method, such as 16, the heading
  // and prompt are already set but the text, picture and values stay as the template gave them.
  switch (method) {
    case 14: {
      const std::pair<double, double> memory = guidance.GetCurrentDualSlopeMemory();
      SetText(kText, LoadResourceString(kFaceGrade));
      m_picture.SetBitmap(kDualSlopeBitmap);
      SetText(kValue, "Grade (" + GetGradeDirectionGlyph(memory.first) + " )");
      SetText(kSecondValue, "Cross slope\n    (" + GetCrossDirectionGlyph(memory.second) + " )");
      break;
    }
    case 13:
      SetText(kText, LoadResourceString(kFaceSlope));
      m_picture.SetBitmap(kSlopeBitmap);
      SetText(kValue, "Grade (" + GetGradeDirectionGlyph(guidance.GetCurrentSlopeMemoryValue()) + " )");
      m_secondValue.ShowWindow(SW_HIDE);
      break;
    case 15:
      SetText(kText, LoadResourceString(kFaceProfile));
      m_picture.SetBitmap(kSlopeBitmap);
      SetText(kValue, LoadResourceString(kProfileDirection));
      m_secondValue.ShowWindow(SW_HIDE);
      break;
    default: Log("Wrong guidance method: %d", method); break;
  }
}

void C2DHexBenchRotationDialog::FillSetDirectionScreen() {
  if (CWnd* heading = GetDlgItem(kHeading)) heading->ShowWindow(SW_HIDE);
  SetText(kText, LoadResourceString(kFaceGrade));
  SetText(kPrompt, LoadResourceString(kPressOkOrEsc));
  m_picture.SetBitmap(kSetDirectionBitmap);
  // A control that already counts as visible keeps its text. IsWindowVisible is also false while a
  // parent window is hidden, so the test depends on when this runs as well as on the control's own
  // state.
  for (auto [control, text] : {std::pair{&m_value, kMainfall}, std::pair{&m_secondValue, kCrossSlope}}) {
    if (control->IsWindowVisible()) continue;
    control->SetWindowText(LoadResourceString(text).c_str());
    control->ShowWindow(SW_SHOW);
  }
  // SoftkeyReleased compares the key's caption with this same string, so the two must change
  // together.
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(kMethodKey)) button->SetCaption(LoadResourceString(kMethodDirection), 0);
}

void C2DHexBenchRotationDialog::OnOK() {
  if (m_bRequestSent) return;
  m_bRequestSent = true;
  const int method = CVerticalGuidanceSettings().GetVerticalGuidanceMethod();
  // The request follows the machine and its method, not the dialog's caption: method 16 on a
  // 3D-lite machine sends 79, whereas method 14 sends 73 even under "Set Direction".
  const bool setDirection = Is3DLite() && method >= 16 && method <= 19;
  if (m_pProgress)
    m_pProgress->Show(LoadResourceString(setDirection ? kSettingDirection : kBenching),
                      LoadResourceString(kPressEscToCancel));
  // The member is set before publishing, so an answer that comes during the publish call already
  // finds the request it belongs to.
  m_pRequest = std::make_shared<const CRequest>(setDirection ? kSetDirectionRequest : kBenchRotationRequest,
                                                kRequestArgument, kRequestTimeoutMs);
  PublishSharedRequest(m_pRequest);
}

void C2DHexBenchRotationDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Only success ends the request; any other answer leaves it current, its progress message
  // shown, for Esc to cancel.
  if (!response || !response->IsResponseTo(m_pRequest) || response->m_lStatus != eResponseDone) return;
  // Dropping the request first keeps the CancelRequest call on the way out from sending a cancel
  // update for work that is finished.
  m_pRequest.reset();
  m_bRequestSent = false;
  if (m_pProgress) m_pProgress->Hide(kMessageMinimumMs);
  PublishConfigurationChange(kDirectionChanged, 0);
  // The base class is called directly because this class's own OnOK would send a new request now
  // that the flag is clear.
  CSubscribingDialog::OnOK();
}

// Sends at most one update for a request, since the pointer is cleared after it. Esc, shutdown,
// window destruction and the destructor can therefore all call it in any order.
void C2DHexBenchRotationDialog::CancelRequest() {
  if (!m_pRequest) return;
  PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
}

void C2DHexBenchRotationDialog::OnBeforeDestroy() {
  CancelRequest();
  // A message still waiting out its time must not end a dialog that has gone.
  if (m_pProgress) m_pProgress->WhenRemoved(nullptr);
  CSubscribingDialog::OnBeforeDestroy();
}

void C2DHexBenchRotationDialog::OnShutdown() {
  CancelRequest();
  CSubscribingDialog::OnShutdown();
}

void C2DHexBenchRotationDialog::OnCancel() {
  if (m_bClosing) return;
  CancelRequest();
  if (m_bRequestSent && IsProgressShown()) {
    // The messages go off the screen with the dialog, and Hide does not hold the UI thread: the
    // dialog stays up until the progress message has had its time and "Canceling ..." its own.
    // The request-sent flag stays set meanwhile, so OK sends nothing.
    m_bClosing = true;
    // The callbacks are set before the matching Hide, so the removal cannot be missed. With Esc
    // 200 ms after OK, the progress message stays until about 1000 ms, "Canceling ..." takes about
    // another 1000 ms, and the dialog closes near 2000 ms. Both lambdas hold a bare this, which is
    // why OnBeforeDestroy clears the callback.
    m_pProgress->WhenRemoved([this] {
      m_pProgress->WhenRemoved([this] {
        m_bRequestSent = false;
        CSubscribingDialog::OnCancel();
      });
      m_pProgress->Show(LoadResourceString(kCanceling), std::string());
      m_pProgress->Hide(kMessageMinimumMs);
    });
    m_pProgress->Hide(kMessageMinimumMs);
    return;
  }
  // Reached when no message needs to be waited for, for example Esc before any OK; the dialog then
  // closes at once.
  m_bRequestSent = false;
  CSubscribingDialog::OnCancel();
}

// The key counts only in mode 1 and only while it carries the direction method caption, so a key
// that is absent or captioned otherwise does nothing.
void C2DHexBenchRotationDialog::SoftkeyReleased(int index) {
  if (index != kMethodKey || m_nMode != 1) return;
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  auto button = keys ? keys->GetButton(kMethodKey) : nullptr;
  if (!button || button->GetCaption() != LoadResourceString(kMethodDirection)) return;
  // The plane direction dialog that opened this one opens again in its place: one of the two is
  // open at a time.
  GetDialogSheet().EndDialog(kMethodChosen);
}

bool C2DHexBenchRotationDialog::IsProgressShown() const { return m_pProgress && m_pProgress->IsShown(); }

// Joins the two texts with a line break. "Canceling ..." is shown with an empty second text and so
// comes back without a trailing break.
std::string C2DHexBenchRotationDialog::GetProgressText() const {
  std::string text, secondary;
  if (IsProgressShown()) m_pProgress->GetTexts(&text, &secondary);
  return secondary.empty() ? text : text + "\n" + secondary;
}

INT_PTR RunBenchRotationDialog(UINT captionId) {
  C2DHexBenchRotationDialog dialog(captionId, nullptr);
  return dialog.DoModal();
}

}  // namespace bench
