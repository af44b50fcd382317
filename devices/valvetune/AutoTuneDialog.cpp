/*
 * Guides the operator through an automatic valve tune, from laser setup pages to a progress dialog
 * that reports the outcome. Run picks lift or tilt, then SelectValve, RunTuneWizard and
 * RunTuneDialog hand one CAutotuneContext along by reference. Its request ties the steps together:
 * the page entries write the low and high strikes into it, and only afterwards does CRunAutotune
 * publish it and wait for answers carrying its id. The autotune mode and the guidance sources are
 * put back by destructors, so leaving a tune early undoes them too.
 */
#include "devices/valvetune/AutoTuneDialog.h"

#include <utility>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/IconStatic.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "devices/firmware/RequestHandler.h"

namespace {

// For boxes whose answer is ignored; kContinueOrCancel goes with the boxes whose result is
// compared with IDOK.
constexpr const char* kContinue = "Press OK to continue.";
constexpr const char* kContinueOrCancel = "Press OK to continue, or press Esc to cancel.";
constexpr const char* kPressForward = "Press %forward to continue.";
constexpr const char* kLiftSetupCaption = "Automatic Lift Valve Tune - Setup";
constexpr const char* kTiltSetupCaption = "Automatic Tilt Valve Tune - Setup";
constexpr double kSearchTolerance = 0.01;
// Posted to the tune entry's own window: the result is in, close the dialog.
constexpr UINT kCloseTuneDialog = WM_APP + 0x41;

// Wraps a plain event number and its parameter in a pooled message. The parameter depends on the
// event: the valve's mode bits with kEnterAutotune, 0 with kLeaveSpecialModes.
void PublishUIEvent(unsigned int event, unsigned int parameter) {
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  auto payload = MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter});
  (new CMessage<CUIEvent>(std::shared_ptr<const CUIEvent>(std::move(payload))))->Publish();
}

// Event 66 when the tune wizard ends, however it ends: the control managers leave their autotune
// mode even when the wizard is left by an exception or the shutdown.
class CLeaveSpecialModesOnExit {
 public:
  CLeaveSpecialModesOnExit() = default;
  ~CLeaveSpecialModesOnExit() { PublishUIEvent(CAutoTuneDialog::kLeaveSpecialModes, 0); }
  // Not copyable, because the destructor of a copy would publish the leave event a second time.
  CLeaveSpecialModesOnExit(const CLeaveSpecialModesOnExit&) = delete;
  CLeaveSpecialModesOnExit& operator=(const CLeaveSpecialModesOnExit&) = delete;
};

// The vertical guidance sources switched to laser for one tune and put back when it ends.
class CTuneGuidanceSources {
 public:
  // Saves both sources, works out what the tune needs, and writes only if that differs. A tilt
  // tune, or a lift tune with both masts, puts both sides on laser. A single-mast lift tune leaves
  // the sources alone if either side is already on laser.
  CTuneGuidanceSources(CAutoTuneServices& services, bool lift, bool bothMasts)
      : m_services(services), m_nLeft(services.GetLeftGuidanceSource()), m_nRight(services.GetRightGuidanceSource()) {
    constexpr int laser = CAutoTuneDialog::kLaserSource;
    int left = m_nLeft;
    int right = m_nRight;
    if (!lift) {
      left = right = laser;
    } else if (bothMasts) {
      left = right = laser;
    } else if (m_nLeft != laser && m_nRight != laser) {
      // With neither side on laser, the fitted mast gets it and the other side gets no source.
      // With the left mast fitted the pair becomes kLaserSource, kNoSource; otherwise it is the
      // reverse.
      const bool leftMast = services.IsLeftMastFitted();
      left = leftMast ? laser : CAutoTuneDialog::kNoSource;
      right = leftMast ? CAutoTuneDialog::kNoSource : laser;
    }
    // Compared with the saved pair so that an unchanged setup is written neither here nor in the
    // destructor.
    m_bChanged = left != m_nLeft || right != m_nRight;
    if (m_bChanged) m_services.SetGuidanceSources(left, right);
  }
  ~CTuneGuidanceSources() {
    if (m_bChanged) m_services.SetGuidanceSources(m_nLeft, m_nRight);
  }
  // A copy would restore the saved sources too early, while the tune still needs the laser.
  CTuneGuidanceSources(const CTuneGuidanceSources&) = delete;
  CTuneGuidanceSources& operator=(const CTuneGuidanceSources&) = delete;

 private:
  CAutoTuneServices& m_services;
  // The sources as they were before the constructor changed anything; the destructor writes these
  // back.
  const int m_nLeft;
  const int m_nRight;
  bool m_bChanged = false;
};

// The valve choice when both masts are fitted: a menu that runs a tune for each OK and stays
// open until the operator leaves it with Esc.
class CValveSelectionMenu : public UI::CStandaloneDialog {
 public:
  CValveSelectionMenu() : CStandaloneDialog(CAutoTuneDialog::kValveTemplate) {}
  void OnOK() override {
    CStandaloneDialog::OnOK();
    // The choice never proceeds the dialog: the next OK starts another tune.
    EndProceedCycle();
  }
};

// Builds the numbered instructions of the first page. The search key takes precedence in step 4,
// whatever the number of receivers, while step 5 depends on the receivers alone. The %1 in step 3
// stays in the text until a CReplacePlaceholder entry puts the blade height there.
std::string SetupText(bool searchKey, bool twoReceivers) {
  std::string text =
      "1. Set the laser transmitter to level (0.00 % %lgrade and %lcross).\n"
      "2. Park the machine on a level surface.\n"
      "3. Position the blade approximately %1 above the ground.\n";
  if (searchKey)
    text += "4. Press \"Search\" to automatically search for the laser beam.\n";
  else if (twoReceivers)
    text += "4. Manually move the laser receivers into the laser beam.\n";
  else
    text += "4. Manually move the laser receiver into the laser beam.\n";
  text += twoReceivers ? "5. Continue when laser strikes are detected inside both laser limit windows."
                       : "5. Continue when laser strikes are detected in the laser limit window.";
  return text;
}

// Runs one complete tune of the chosen valve and returns when it is over. Any item other than 1
// means lift. m_nValve has to be set first, since the mode bits and the guidance sources below are
// chosen through IsLift().
void SelectValve(CAutoTuneDialog::CAutotuneContext& context, int item) {
  context.m_nValve = item == 1 ? 1 : 0;
  // Each tune gets a request of its own: a request id answers one run only.
  const bool qj655 = context.m_pRequest->m_bQJ655;
  // The receiver kind is read from the old request before this line replaces it, so it carries
  // over from tune to tune while the strikes start afresh.
  context.m_pRequest = std::make_shared<CAutoTuneRequest>(qj655);
  context.m_pRequest->m_nValveModeBits = context.IsLift() ? CAutoTuneDialog::kLiftBits : CAutoTuneDialog::kTiltBits;
  const std::shared_ptr<CAutoTuneServices> services = GetAutoTuneServices();
  // Lives until this function returns, so the laser sources stay in force for the whole wizard and
  // the tune dialog. They are put back after RunTuneWizard has sent its leave event.
  CTuneGuidanceSources sources(*services, context.IsLift(), context.m_bBothMasts);
  CAutoTuneDialog::RunTuneWizard(context);
}

}  // namespace

// ---- context and pages ----

CAutoTuneDialog::CAutotuneContext::CAutotuneContext(bool qj655, bool bothMasts)
    : m_pRequest(std::make_shared<CAutoTuneRequest>(qj655)), m_bBothMasts(bothMasts) {}

// For a QJ655 the window depends on the low strike already stored in the request, so the result
// can change between pages. Otherwise it depends only on the step, the valve and the side.
CStrikeWindow CAutoTuneDialog::CAutotuneContext::GetWindow(int step, bool leftSide) const {
  if (m_pRequest->m_bQJ655) return GetStrikeWindowByStep(step, IsLift(), m_pRequest->m_left.GetLow());
  return GetStrikeWindowBySide(step, IsLift(), leftSide);
}

void CAutoTuneDialog::CHiddenArrowPage::OnAfterInit() {
  CWizardPage::OnAfterInit();
  // The page opens without its forward arrow; the strike entries' callbacks bring it back once the
  // strikes are stable.
  SetForwardArrow(false);
}

// ---- strike entry ----

CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::CIsLaserStrikeWithinWindowAndStable(
    int source, int displayId, WindowFunction window, std::function<void(bool)> stableChanged, int displayKind,
    std::function<void(double)> record)
    : m_nSource(source),
      m_nDisplayId(displayId),
      m_window(std::move(window)),
      m_stableChanged(std::move(stableChanged)),
      m_record(std::move(record)),
      m_pDisplay(displayKind == 1
                     ? std::unique_ptr<toolkit::CLaserStrikeControl>(new toolkit::CVJ7x5LaserStrikeControl)
                     : std::unique_ptr<toolkit::CLaserStrikeControl>(new toolkit::CQJ655LaserStrikeControl)) {
  m_pDisplay->SetBorderPen(1, 0);
}

CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::~CIsLaserStrikeWithinWindowAndStable() { Unsubscribe(); }

void CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::DoDataExchange(CDataExchange* exchange) {
  // The exchange may run more than once for one page window: only the first subclasses the
  // display and starts the window afresh.
  if (m_pStability) return;
  DDX_Control(exchange, m_nDisplayId, *m_pDisplay);
  // Asked for here, when the page gets its window, and not in the constructor: the window of a
  // later step may need the low strike that an earlier page recorded. Without a function both
  // centre and width are 0.
  const CStrikeWindow window = m_window ? m_window() : CStrikeWindow{0, 0};
  m_pStability = std::make_unique<CLaserStrikeStability>(window.m_dCentre, window.m_dWidth);
  m_pDisplay->SetLimits(m_pStability->GetUpper(), m_pStability->GetLower());
  if (!m_bSubscribed) {
    // Subscribing comes after the stability object and the display limits are set up, and the flag
    // keeps subscribe and unsubscribe paired.
    SubscribeToMessage<CRawLaserStrike>(this);
    m_bSubscribed = true;
  }
}

void CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::Initialise(CWnd* dialog) {
  CEntry::Initialise(dialog);
  // Drives the check in WindowProc for a receiver that stops sending, which ProcessMessage cannot
  // notice because it runs only on a strike.
  m_pAgeTimer = StartWindowTimer(m_hWnd, kAgeCheckMs, true);
}

bool CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::IsStable() const {
  return m_pStability && m_pStability->IsStable(GetCurrentTickCount());
}

// Tests stability against the current tick instead of trusting m_bStable, which may lag until the
// next strike or timer. The value recorded is the mean of the strikes, not the latest one.
bool CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::CanProceed() {
  if (!IsStable()) return false;
  if (m_record) m_record(m_pStability->GetMean());
  return true;
}

void CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::OnDialogDestroyed() {
  Unsubscribe();
  m_pAgeTimer.reset();
  // Clearing this lets DoDataExchange run in full the next time the page is shown; until then
  // strikes and timer messages find no stability object and are ignored.
  m_pStability.reset();
  m_bStable = false;
  // The page may be shown again (Back, then forward): its display is subclassed afresh.
  const bool vj7x5 = dynamic_cast<toolkit::CVJ7x5LaserStrikeControl*>(m_pDisplay.get()) != nullptr;
  // The control object must let go of a window that still exists before the object is replaced.
  // Its kind was read beforehand, so the replacement is of the same kind.
  if (m_pDisplay->m_hWnd && ::IsWindow(m_pDisplay->m_hWnd)) m_pDisplay->UnsubclassWindow();
  m_pDisplay = vj7x5 ? std::unique_ptr<toolkit::CLaserStrikeControl>(new toolkit::CVJ7x5LaserStrikeControl)
                     : std::unique_ptr<toolkit::CLaserStrikeControl>(new toolkit::CQJ655LaserStrikeControl);
  m_pDisplay->SetBorderPen(1, 0);
}

void CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::Unsubscribe() {
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  UnsubscribeFromMessage<CRawLaserStrike>(this);
}

// Acts on changes only, so a steady stream of good strikes neither resets the pen nor calls the
// callback again.
void CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::SetStable(bool stable) {
  if (stable == m_bStable) return;
  m_bStable = stable;
  if (stable)
    m_pDisplay->SetBorderPen(kStablePenWidth, kStableColour);
  else
    m_pDisplay->SetBorderPen(1, 0);
  if (m_stableChanged) m_stableChanged(stable);
}

void CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::ProcessMessage(
    std::shared_ptr<const CRawLaserStrike> strike) {
  // Strikes of all receivers arrive through the same subscription, so those of another device are
  // dropped here. With two entries on a page, each one follows its own receiver.
  if (!strike || strike->m_nSystemDevice != m_nSource || !m_pStability) return;
  const DWORD now = GetCurrentTickCount();
  // The strike is added before stability is judged, with the same tick for both, so the new strike
  // counts in the result.
  m_pStability->AddStrike(strike->m_dAbsoluteStrikeHeight, now);
  SetStable(m_pStability->IsStable(now));
  m_pDisplay->ShowPosition(strike->m_dAbsoluteStrikeHeight);
}

LRESULT CAutoTuneDialog::CIsLaserStrikeWithinWindowAndStable::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pAgeTimer, wParam)) {
    // A receiver that has gone quiet is no longer stable.
    if (m_pStability && m_pStability->CheckAge(GetCurrentTickCount())) SetStable(false);
    return 0;
  }
  return CNonThreadedWindowMessageQueue::WindowProc(message, wParam, lParam);
}

// ---- search soft key ----

CAutoTuneDialog::CSearchForStrikeHandler::CSearchForStrikeHandler(double targetOffset, double tolerance, bool left,
                                                                  bool right)
    : CSoftkeyEntry("Search", 0, 0), m_dTargetOffset(targetOffset), m_dTolerance(tolerance) {
  // Side 0 is left and side 1 is right; the index is also the side number passed to
  // CFindStrikeRequest. Sides that are not fitted are skipped by Pressed.
  m_sides[0].m_bFitted = left;
  m_sides[1].m_bFitted = right;
  SubscribeToMessage<CResponse>(this);
}

CAutoTuneDialog::CSearchForStrikeHandler::~CSearchForStrikeHandler() {
  // Running searches are stopped before the handler goes, as nobody would be left here to stop the
  // masts.
  StopAll();
  UnsubscribeFromMessage<CResponse>(this);
  m_pMessage.reset();
}

// Each press moves every fitted side one step on: an idle side starts searching, a running one
// reverses, and a reversed one stops. Pressed three times without an answer in between, the key
// therefore starts, reverses and stops, and the caption state goes 1, 2, 0.
void CAutoTuneDialog::CSearchForStrikeHandler::Pressed(CWnd& dialog) {
  m_pDialog = &dialog;
  int state = m_nCaptionState;
  for (int side = 0; side < 2; ++side) {
    CSide& record = m_sides[side];
    if (!record.m_bFitted) continue;
    if (!record.m_bRunning) {
      // A new request each time: a request id answers one search only.
      record.m_pRequest =
          std::make_shared<CFindStrikeRequest>(side, m_dTargetOffset, m_dTolerance, kSearchMode, kRequestTimeoutMs);
      PublishSharedRequest(record.m_pRequest);
      record.m_bRunning = true;
      record.m_bReversed = false;
      state = 1;
    } else if (!record.m_bReversed) {
      // Reversing and stopping are updates to the request already published, so the side must keep
      // its request object while the search runs.
      PublishRequestUpdate(kReverseUpdate, record.m_pRequest);
      record.m_bReversed = true;
      state = 2;
    } else {
      PublishRequestUpdate(kStopUpdate, record.m_pRequest);
      record.m_bRunning = false;
      record.m_bReversed = false;
      state = 0;
    }
  }
  SetCaptionState(state);
  // The window is created on first use and kept between presses; ProcessMessage destroys it when
  // no side is running any more.
  if (!m_pMessage) m_pMessage = std::make_unique<CActionMessageWindow>(&dialog);
  if (!m_pMessage->IsShown()) m_pMessage->Show("Searching for laser ...", "Press Esc to stop the mast(s).");
  m_bMessageUp = true;
}

// While the message is up, Esc is spent on stopping the masts and the page stays open. The message
// is taken down at the same time, so the next Esc can leave the page.
bool CAutoTuneDialog::CSearchForStrikeHandler::CanCancel() {
  if (!IsMessageShown()) return true;
  StopAll();
  SetCaptionState(0);
  m_pMessage->Hide(1000);
  m_bMessageUp = false;
  return false;
}

// Sends a stop for running sides only, so calling it again is harmless. The request is kept, which
// lets the answer to a stopped search still be matched by its id.
void CAutoTuneDialog::CSearchForStrikeHandler::StopAll() {
  for (CSide& record : m_sides) {
    if (!record.m_bRunning) continue;
    PublishRequestUpdate(kStopUpdate, record.m_pRequest);
    record.m_bRunning = false;
    record.m_bReversed = false;
  }
}

void CAutoTuneDialog::CSearchForStrikeHandler::SetCaptionState(int state) {
  if (state == m_nCaptionState) return;
  // The state is stored before the button is looked up, so it stays right even when there is no
  // button to relabel.
  m_nCaptionState = state;
  static const char* const kCaptions[] = {"Search", "Reverse\nSearch", "Stop\nSearch"};
  if (const std::shared_ptr<CQM_SoftkeyButton>& button = GetButton()) button->SetCaption(kCaptions[state], 0);
}

void CAutoTuneDialog::CSearchForStrikeHandler::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response) return;
  bool ours = false;
  for (CSide& record : m_sides) {
    // A side that has never searched has no request. An answer with an unknown id, such as one for
    // a search replaced by a newer one, matches neither side and changes nothing.
    if (!record.m_pRequest || record.m_pRequest->GetId() != response->m_dwRequestId) continue;
    record.m_bRunning = false;
    record.m_bReversed = false;
    record.m_lResult = response->m_lStatus;
    ours = true;
  }
  if (!ours) return;
  SetCaptionState(0);
  if (!m_sides[0].m_bRunning && !m_sides[1].m_bRunning && m_pMessage) {
    m_pMessage.reset();
    m_bMessageUp = false;
  }
  for (const CSide& record : m_sides) {
    // Finished and cancelled searches need no message. The break below limits it to one box even
    // if both sides failed.
    if (record.m_lResult == eResponseDone || record.m_lResult == eLiftCancelled) continue;
    ShowMessageBoxStrings(" ", "Failed to detect laser strike. Check laser setup.", kContinue);
    break;
  }
}

// ---- Auto/Manual check ----

bool CAutoTuneDialog::CAutoManualSwitchCheck::CanProceed() {
  // This warning comes before the autotune event is published, so declining it leaves nothing to
  // undo.
  if (ShowMessageBoxStrings("Safety Warning",
                            "WARNING: Proceeding with automatic valve tune will cause the blade to start moving.",
                            kContinueOrCancel) != IDOK)
    return false;
  const unsigned int bits = static_cast<unsigned int>(m_context.m_pRequest->m_nValveModeBits);
  // Sent before the question about the switch, and with the bits of the chosen valve only. After a
  // confirmed answer the mode stays on until RunTuneWizard ends.
  PublishUIEvent(kEnterAutotune, bits);
  const std::shared_ptr<CAutoTuneServices> services = GetAutoTuneServices();
  services->AttachStatusWindows(0, GetDialog());
  const char* title =
      m_context.IsLift() ? "Confirm Automatic Lift Valve Tuning" : "Confirm Automatic Tilt Valve Tuning";
  bool confirmed = false;
  // Esc, or the shutdown closing the box, ends the question; OK counts only once the switch is
  // in Auto for the valve.
  while (ShowMessageBoxStrings(title, "Ensure that the Auto / Manual switch is in the Auto position.",
                               kContinueOrCancel) == IDOK) {
    // One matching bit is enough. If none is set, OK merely asks the question again, so the loop
    // ends only with the switch in Auto or with an answer other than OK.
    if (services->GetAutoControlsState(3) & bits) {
      confirmed = true;
      break;
    }
  }
  // Reached after both outcomes, so the status windows do not stay attached to this page's dialog.
  services->AttachStatusWindows(0, nullptr);
  // The control managers entered their autotune mode on 68: leave it at once (68 goes out again
  // on the next try).
  if (!confirmed) PublishUIEvent(kLeaveSpecialModes, 0);
  return confirmed;
}

// ---- tune entry ----

CAutoTuneDialog::CRunAutotune::CRunAutotune(int valve, int progressBarId, std::shared_ptr<CAutoTuneRequest> request)
    : m_nValve(valve), m_nProgressBarId(progressBarId), m_pRequest(std::move(request)) {
  // The id is copied so that answers can be compared with it. The subscription below is made
  // before DoDataExchange publishes the request, so an early answer is not missed.
  if (m_pRequest) m_dwRequestId = m_pRequest->GetId();
  SubscribeToMessage<CResponse>(this);
  m_bSubscribed = true;
}

CAutoTuneDialog::CRunAutotune::~CRunAutotune() {
  // m_pRequest is non-null only while no final result is in. After Finish or OnDialogDestroyed it
  // is empty, and no second stop is sent.
  if (m_pRequest && m_bPublished) StopTune();
  if (m_bSubscribed) UnsubscribeFromMessage<CResponse>(this);
}

void CAutoTuneDialog::CRunAutotune::DoDataExchange(CDataExchange* exchange) {
  if (!m_progressBar.m_hWnd) DDX_Control(exchange, m_nProgressBarId, m_progressBar);
  // The exchange can run more than once: the tune starts once.
  if (m_bPublished || !m_pRequest) return;
  // Set before publishing; the destructor and OnDialogDestroyed also read it to tell whether there
  // is a tune to stop.
  m_bPublished = true;
  PublishSharedRequest(m_pRequest);
  // Starts the silence limit, so a tune that gets no answer at all still ends with a failure.
  m_pResponseTimer = StartWindowTimer(m_hWnd, kResponseTimeoutMs, false);
}

void CAutoTuneDialog::CRunAutotune::StopTune() {
  if (m_pRequest) PublishRequestUpdate(CSearchForStrikeHandler::kStopUpdate, m_pRequest);
}

// Once the result is in, m_pRequest is empty and Esc closes the dialog normally. Before that, Esc
// only asks for a stop, and the dialog waits for the answer or for the silence limit.
bool CAutoTuneDialog::CRunAutotune::CanCancel() {
  if (!m_pRequest) return true;
  // The dialog closes when the cancelled result arrives.
  StopTune();
  return false;
}

// With the result in, the proceed passes straight through. Before that the object is only
// remembered, and Finish calls it later.
void CAutoTuneDialog::CRunAutotune::Proceed(UI::CProceedObject* proceed) {
  if (!m_pRequest) {
    proceed->Proceed();
    return;
  }
  // OK before the result: the dialog stays, and closes when the result is in.
  m_pPendingProceed = proceed;
}

void CAutoTuneDialog::CRunAutotune::OnDialogDestroyed() {
  if (m_pRequest && m_bPublished) StopTune();
  // Dropping the request makes ProcessMessage ignore answers that arrive after the dialog has
  // gone. The stop has to be sent before this, because StopTune needs the request.
  m_pRequest.reset();
  m_pResponseTimer.reset();
  m_pPendingProceed = nullptr;
}

void CAutoTuneDialog::CRunAutotune::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Without a request the tune is over, so late or repeated answers end here and cannot bring up a
  // second result box.
  if (!response || !m_pRequest || response->m_dwRequestId != m_dwRequestId) return;
  // Any answer shows the manager is at work: the silence limit starts again.
  m_pResponseTimer = StartWindowTimer(m_hWnd, kResponseTimeoutMs, false);
  switch (response->m_lStatus) {
    case CAutoTuneRequest::kProgress:
      // Progress is shown only if the answer really is of the progress type and the bar has its
      // window; otherwise it merely restarts the silence limit.
      if (const auto* progress = dynamic_cast<const CCANProgressResponse*>(response.get()))
        if (m_progressBar.m_hWnd) m_progressBar.SetPos(static_cast<int>(progress->m_dwProgress));
      break;
    case eResponseDone:
    case eResponseFailed:
    case eLiftCancelled: Finish(response->m_lStatus); break;
    case eResponseNoAnswerInTime:
    case eResponseTimedOut:
      // Nobody took the request, or it was given up: the tune did not run.
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                         "Automatic valve tune: no control manager ran the tune (status %d)",
                         static_cast<int>(response->m_lStatus));
      // Reported to the operator as a plain failure; the trace above keeps the exact status.
      Finish(eResponseFailed);
      break;
    default: break;
  }
}

void CAutoTuneDialog::CRunAutotune::Finish(LONG status) {
  // Cleared before the message box opens: an answer or timer handled while the box is up then
  // finds no request and cannot enter Finish again.
  m_pRequest.reset();
  m_pResponseTimer.reset();
  const char* caption = m_nValve == 0 ? "Automatic Lift Valve Tune" : "Automatic Tilt Valve Tune";
  const char* text = status == eResponseDone    ? "Automatic Valve Tune completed successfully."
                     : status == eLiftCancelled ? "Automatic Valve Tune was canceled."
                                                : "Automatic Valve Tune failed.";
  ShowMessageBoxStrings(caption, text, kContinue);
  // Read after the box has closed, since destroying the dialog meanwhile clears it. If OK was
  // pressed during the tune, that proceed now continues. Otherwise kCloseTuneDialog is posted, and
  // its OnOK passes through Proceed because the request is gone.
  if (UI::CProceedObject* proceed = std::exchange(m_pPendingProceed, nullptr)) {
    proceed->Proceed();
    return;
  }
  ::PostMessage(m_hWnd, kCloseTuneDialog, 0, 0);
}

LRESULT CAutoTuneDialog::CRunAutotune::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pResponseTimer, wParam)) {
    // A timer message handled after the result has come in finds no request and does nothing.
    if (m_pRequest) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                         "Automatic valve tune: no answer for %u ms - stopped",
                         static_cast<unsigned>(kResponseTimeoutMs));
      // The stop goes out first, because Finish drops the request that StopTune sends it for.
      StopTune();
      Finish(eResponseFailed);
    }
    return 0;
  }
  if (message == kCloseTuneDialog) {
    if (auto* dialog = dynamic_cast<UI::CStandaloneDialog*>(GetDialog())) dialog->OnOK();
    return 0;
  }
  return CNonThreadedWindowMessageQueue::WindowProc(message, wParam, lParam);
}

// ---- the procedure ----

void CAutoTuneDialog::Run() {
  const std::shared_ptr<CAutoTuneServices> services = GetAutoTuneServices();
  if (!services->AreValvesCalibrated()) {
    ShowMessageBoxStrings("Warning", "Complete a valve calibration before attempting a valve tune.", kContinue);
    return;
  }
  const bool both = services->IsLeftMastFitted() && services->IsRightMastFitted();
  CAutotuneContext context(services->IsAnyMastQJ655(), both);
  // With fewer than two masts there is no menu and only the lift valve can be tuned. The
  // one-receiver branch of RunTuneWizard relies on this and uses lift captions throughout.
  if (!both) {
    SelectValve(context, 0);
    return;
  }
  CValveSelectionMenu menu;
  auto list = std::make_unique<UI::CFreeListBoxAssignSelectedOnProceed>(
      kValveList, std::vector<UINT>{},
      [&context](int item, UI::CProceedObject*) {
        // Other values, such as kNoItem when nothing is selected, start no tune.
        if (item == 0 || item == 1) SelectValve(context, item);
      },
      UI::CFreeListBoxEntry::kNoItem, false, true);
  // The order matters: the item index becomes m_nValve, so Lift must be item 0 and Tilt item 1.
  list->FillTexts({"Lift", "Tilt"}, "Lift");
  menu.AddEntry(std::make_unique<UI::CSetCaption>(std::string("Valve Tune - Select Valve")))
      .AddEntry(std::make_unique<UI::CSetControlText>(
          kValveText, std::string("Select the valve to be tuned and press OK to begin.")))
      .AddEntry(std::move(list));
  menu.DoModal();
}

void CAutoTuneDialog::RunTuneWizard(CAutotuneContext& context) {
  // Declared first so that it is destroyed on each return below, after the pages and the tune
  // dialog are gone.
  CLeaveSpecialModesOnExit leave;
  const std::shared_ptr<CAutoTuneServices> services = GetAutoTuneServices();
  const bool lift = context.IsLift();
  const bool both = context.m_bBothMasts;
  const bool qj655 = context.m_pRequest->m_bQJ655;
  if (both && !lift) {
    // SelectValve has already switched both guidance sources to laser when the method is read
    // here.
    const int method = services->GetVerticalGuidanceMethod();
    if (method != 0 && method != 9 && method != 10) {
      ShowMessageBoxStrings(
          "Warning", "Please select a dual laser vertical guidance method to complete a tilt valve tune.", kContinue);
      return;
    }
  }

  // The QJ655 template wins even when both masts are fitted.
  const UINT pageTemplate = qj655 ? kQJ655Template : both ? kTwoReceiverTemplate : kOneReceiverTemplate;
  // The pages are locals, and their entries keep raw pointers to them and to the context. Both
  // must outlive RunWizard.
  CHiddenArrowPage pageA(pageTemplate), pageB(pageTemplate), pageC(pageTemplate);
  for (CHiddenArrowPage* page : {&pageA, &pageB, &pageC})
    page->AddEntry(std::make_unique<UI::CIconStatic>(kPressForwardText, kPressForward));

  const bool leftUW755 = services->IsLeftMastUW755();
  const bool rightUW755 = services->IsRightMastUW755();
  // One UW755 mast is enough for the key; the search itself is then fitted for that side only.
  const bool searchKey = leftUW755 || rightUW755;
  const bool metric = services->IsDistanceMetric();
  // A metric lift tune asks for 50 mm and a metric tilt tune for 200 mm.
  const std::string height = lift ? (metric ? "50 mm" : "2 inches") : (metric ? "200 mm" : "8 inches");
  const int displayKind = qj655 ? 2 : 1;

  auto addSearch = [&](CHiddenArrowPage& page, double targetOffset) {
    if (!searchKey) return;
    auto search = std::make_unique<CSearchForStrikeHandler>(targetOffset, kSearchTolerance, leftUW755, rightUW755);
    // The pointer is taken before ownership moves to the page, so that the stop entry on the same
    // page can reach the key.
    CSearchForStrikeHandler* kept = search.get();
    page.AddSoftkey(std::move(search));
    page.AddEntry(std::make_unique<CStopSearchOnLeave>(kept));
  };
  auto addSetupText = [&](CHiddenArrowPage& page, bool twoReceivers) {
    page.AddEntry(std::make_unique<UI::CIconStatic>(kPageText, SetupText(searchKey, twoReceivers)));
    // Added after the text entry, because it replaces the %1 which that text contains.
    page.AddEntry(std::make_unique<UI::CReplacePlaceholder>(kPageText, height));
  };
  auto strike = [&](int source, int display, int step, bool leftSide, std::function<void(bool)> changed,
                    std::function<void(double)> record) {
    CAutotuneContext* tune = &context;
    // The window is passed as a function, not as a value, so that step 2 is worked out after step
    // 1 has stored its low strike.
    return std::make_unique<CIsLaserStrikeWithinWindowAndStable>(
        source, display, [tune, step, leftSide] { return tune->GetWindow(step, leftSide); }, std::move(changed),
        displayKind, std::move(record));
  };
  CAutotuneContext* tune = &context;
  // The lambda looks up the request when a strike is recorded and writes to the side chosen here.
  // Step 1 entries use recordLow and step 2 entries recordHigh.
  auto recordLow = [tune](bool left) {
    return
        [tune, left](double strike) { (left ? tune->m_pRequest->m_left : tune->m_pRequest->m_right).SetLow(strike); };
  };
  auto recordHigh = [tune](bool left) {
    return
        [tune, left](double strike) { (left ? tune->m_pRequest->m_left : tune->m_pRequest->m_right).SetHigh(strike); };
  };
  auto bothStrikes = [&](CHiddenArrowPage& page, int step, bool record, bool high) {
    // Shared by the callbacks of both strike entries, which keep it alive after this lambda
    // returns; each reports its own side.
    auto good = std::make_shared<CBothStrikesMustBeGood>(page);
    std::function<void(double)> left, right;
    // Without recording, both functions stay empty. CanProceed then still demands a stable strike
    // but stores nothing.
    if (record) {
      left = high ? std::function<void(double)>(recordHigh(true)) : recordLow(true);
      right = high ? std::function<void(double)>(recordHigh(false)) : recordLow(false);
    }
    page.AddEntry(strike(
        kLeftReceiver, kLeftDisplay, step, true, [good](bool s) { good->SetLeftGood(s); }, left));
    page.AddEntry(strike(
        kRightReceiver, kRightDisplay, step, false, [good](bool s) { good->SetRightGood(s); }, right));
  };

  // Tilt with both masts is the only layout that begins at pageA; the other two go from pageB to
  // pageC.
  CHiddenArrowPage* start = &pageB;
  if (both && lift) {
    addSearch(pageB, -0.1);
    addSetupText(pageB, true);
    pageB.AddEntry(std::make_unique<UI::CSetCaption>(std::string(kLiftSetupCaption)));
    bothStrikes(pageB, 1, true, false);
    pageC.AddEntry(std::make_unique<UI::CSetControlText>(
        kPageText, std::string("1. Raise the blade so that the laser strikes are detected in both laser receiver "
                               "limit windows.")));
    pageC.AddEntry(std::make_unique<UI::CSetCaption>(std::string(kLiftSetupCaption)));
    bothStrikes(pageC, 2, true, true);
    pageB.AppendPage(&pageC);
  } else if (both) {
    const std::string tiltText =
        "1. Using only the tilt valve, tilt the blade so that the laser strikes are detected in both laser "
        "receiver limit windows.";
    pageA.AddEntry(std::make_unique<UI::CSetCaption>(std::string(kTiltSetupCaption)));
    // Step 0 only checks that both receivers see the laser on the level machine; the low and high
    // strikes follow on pageB and pageC.
    bothStrikes(pageA, 0, false, false);
    addSearch(pageA, 0);
    addSetupText(pageA, true);
    for (CHiddenArrowPage* page : {&pageB, &pageC}) {
      page->AddEntry(std::make_unique<UI::CSetControlText>(kPageText, tiltText));
      page->AddEntry(std::make_unique<UI::CSetCaption>(std::string(kTiltSetupCaption)));
    }
    bothStrikes(pageB, 1, true, false);
    bothStrikes(pageC, 2, true, true);
    pageA.AppendPage(&pageB);
    pageA.AppendPage(&pageC);
    start = &pageA;
  } else {
    // The right receiver is used if its source is laser, otherwise the left. A QJ655 overrides
    // both choices.
    int source = services->GetRightGuidanceSource() == kLaserSource ? kRightReceiver : kLeftReceiver;
    if (qj655) source = kQJ655Receiver;
    addSetupText(pageB, false);
    pageB.AddEntry(std::make_unique<UI::CSetCaption>(std::string(kLiftSetupCaption)));
    CHiddenArrowPage* page = &pageB;
    // The strikes go to the left side of the request even when the right receiver supplies them,
    // so m_left holds the limits for every one-receiver tune.
    pageB.AddEntry(strike(
        source, kRightDisplay, 1, true, [page](bool s) { page->SetForwardArrow(s); }, recordLow(true)));
    addSearch(pageB, context.GetWindow(1, true).m_dCentre);
    pageC.AddEntry(std::make_unique<UI::CSetCaption>(std::string(kLiftSetupCaption)));
    pageC.AddEntry(std::make_unique<UI::CSetControlText>(
        kPageText,
        std::string("1. Raise the blade so that the laser strikes are detected in the laser receiver limit window.")));
    CHiddenArrowPage* last = &pageC;
    pageC.AddEntry(strike(
        source, kRightDisplay, 2, true, [last](bool s) { last->SetForwardArrow(s); }, recordHigh(true)));
    pageB.AppendPage(&pageC);
  }
  // pageC is the last page in all three layouts, so the switch question comes at the end. It is
  // added after the strike entries of that page.
  pageC.AddEntry(std::make_unique<CAutoManualSwitchCheck>(context));

  // Any other ending skips the tune; the destructor of leave still sends the event.
  if (start->RunWizard() != UI::CWizardPage::eWizardFinished) return;
  // The context keeps its own shared pointer, so this reference stays valid while the limits are
  // traced.
  const CAutoTuneRequest& request = *context.m_pRequest;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                     "Autotune limits : L %.5lg %.5lg %.5lg   R %.5lg %.5lg %.5lg", request.m_left.m_dHighOffset,
                     request.m_left.m_dLowOffset, request.m_left.m_dCentre, request.m_right.m_dHighOffset,
                     request.m_right.m_dLowOffset, request.m_right.m_dCentre);
  RunTuneDialog(context);
}

// Shows the progress dialog for a request whose strikes are already complete. The CRunAutotune
// entry publishes it once the dialog has its window, so the tune starts with DoModal and not with
// the building of the entries.
void CAutoTuneDialog::RunTuneDialog(CAutotuneContext& context) {
  const bool lift = context.IsLift();
  UI::CStandaloneDialog dialog(kProgressTemplate);
  dialog
      .AddEntry(std::make_unique<UI::CSetCaption>(
          std::string(lift ? "Automatic Lift Valve Tune" : "Automatic Tilt Valve Tune")))
      .AddEntry(std::make_unique<UI::CSetControlFont>(kManualText, 4))
      .AddEntry(std::make_unique<UI::CSetControlText>(kManualText, std::string("Switch to Manual to cancel.")))
      .AddEntry(std::make_unique<UI::CSetControlText>(kResultText, std::string(" ")))
      .AddEntry(std::make_unique<UI::CSetControlText>(
          kStatusText, std::string(lift ? "Tuning lift valve. Please wait ..." : "Tuning tilt valve. Please wait ...")))
      .AddEntry(std::make_unique<UI::CHideControl>(kPercentText))
      .AddEntry(std::make_unique<CRunAutotune>(context.m_nValve, kProgressBar, context.m_pRequest));
  const std::shared_ptr<CAutoTuneServices> services = GetAutoTuneServices();
  services->AttachStatusWindows(0, &dialog);
  dialog.DoModal();
  // The dialog is a local variable, so the status windows must be detached from it before this
  // function returns.
  services->AttachStatusWindows(0, nullptr);
}
