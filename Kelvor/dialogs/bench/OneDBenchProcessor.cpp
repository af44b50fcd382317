/*
 * Carries one bench of a laser receiver or sonic tracer from the new reference offset to the
 * sensor's last answer. The offset is written to the guidance settings before the sensor is asked,
 * with the old values kept aside, and a bench that does not succeed puts them back. The pending
 * request is the thread through it all: answers are matched by its id, and cancel, time-out and a
 * lost sensor act on it. An electric mast first searches for the beam, and a search that returns
 * strikes is followed by one more request carrying the strike to use. Call SetBenchPointOffset
 * before StartBenchProcess, since the bench request sends the offset it stored. The owner hears
 * the result through OnBenchingFinished, and nothing more after Detach.
 */
#include "Kelvor/dialogs/bench/OneDBenchProcessor.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/dialogs/bench/SelectLaserStrikeDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/numeric/Counts.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/framework/1DBenchResponse.h"
#include "devices/handlers/LiftRequests.h"
#include "settings/AppSettings.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace bench {

namespace {

// System device numbers, compared with the device named in connection messages; the two receiver
// numbers also go to IsDeviceConnected.
constexpr int kLeftReceiver = 51;
constexpr int kRightReceiver = 52;
constexpr int kLeftSonic = 27;
constexpr int kRightSonic = 28;
// Follows a search that returned strikes. Its argument is in tenths of a millimetre, while the
// bench request carries whole millimetres.
constexpr LONG kSetStrikeRequest = 61;
constexpr LONG kReverseSearchUpdate = 5;
constexpr LONG kStatusEnded = 2;  // ends the exchange without a further bench request
constexpr LONG kStatusTimedOut = 3;
constexpr LONG kStatusTooCloseToEdge = 33;
constexpr double kFindStrikeWindow = 0.063;
constexpr int kFindStrikeBenchMode = 1;
constexpr const char* kBenchingError = "Benching Error";
constexpr const char* kPressOk = "Press OK to continue.";

// Values travel as simple UI events, so they must agree with whoever publishes or hears them. A
// successful normal bench of the left side with automatics allowed publishes 72 with 1, then 73
// with 0, then 66 with 0.
enum EEvent : int {
  eNormalControls = 65,
  eSetupControls = 66,
  eValveSpeedTest = 67,
  eValveCalibration = 70,
  eBenchingWithAutomatics = 72,
  eBenchingWithoutAutomatics = 73,
  eSuppressFlashing = 160,
  eRestoreFlashing = 161,
};

// Registered on first use and kept for later calls.
TraceCategory* Category() {
  static TraceCategory* category = RegisterTraceCategory("C1DBenchProcessor", 1);
  return category;
}

template <typename... Args>
void Log(LONG level, const char* format, Args... args) {
  WriteCategoryTrace(Category(), level, format, args...);
}

// Stricter than std::isfinite: a magnitude of 1e300 or more is refused too, so a huge placeholder
// value cannot pass as a height.
bool IsFinite(double value) { return std::isfinite(value) && std::fabs(value) < 1e300; }

// The clamp comes before the cast because converting a double that does not fit a LONG is
// undefined. At a scale of 1000, an offset of 3,000,000 m would be 3,000,000,000 counts and
// becomes 2147483647.
LONG TruncateTo(double value, double scale) {
  const double scaled = TruncateToCounts(value, scale);
  return static_cast<LONG>(std::clamp(scaled, -2147483647.0, 2147483647.0));
}

}  // namespace

// Bits 1 and 4 of the controls state must both be set: a state of 5 passes, 4 alone does not. The
// cross slope must be known as well, and excavators and backhoe loaders are excluded whatever
// their valves say.
bool IsBenchWithAutomaticsAllowed() {
  const unsigned valves = QueryControlsState(0);
  const int type = ReadMachineType();
  return (valves & 4u) && (valves & 1u) && IsCrossSlopeKnown() && type != eExcavator && type != eBackhoeLoader;
}

// The unit of the bench request: 1.25 m is sent as 1250.
LONG ToBenchMillimetres(double metres) { return TruncateTo(metres, 1000.0); }
// The unit of the set-strike request: 1.25 m would be sent as 12500.
LONG ToBenchTenthMillimetres(double metres) { return TruncateTo(metres, 10000.0); }

C1DBenchProcessor::C1DBenchProcessor(CBenchingOwner* owner, CWnd* parent, int sensorType, bool left, bool quick)
    : m_pOwner(owner), m_pParent(parent), m_nSensorType(sensorType), m_bLeft(left), m_bQuick(quick) {
  SubscribeToMessage<CRawLaserStrike>(this);
  SubscribeToMessage<CResponse>(this);
  SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  // Read once, so a guidance method changed later does not alter this processor. Linked means two
  // answers are awaited instead of one, and the loss of either receiver stops the bench.
  m_bLinked = sensorType == kLaserReceiver && CVerticalGuidanceSettings().GetVerticalGuidanceMethod() == kLinkedMethod;
  Log(eTraceInfo, "C1DBenchProcessor created: Benching %s in %s mode", left ? "Left" : "Right",
      quick ? "Quick" : "Normal");
}

C1DBenchProcessor::~C1DBenchProcessor() {
  UnsubscribeFromMessage<CRawLaserStrike>(this);
  UnsubscribeFromMessage<CResponse>(this);
  UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  // Whatever ran stops with the processor: the sensor, the controls' benching mode, the
  // suppressed messages, and an offset that was never benched.
  m_pOwner = nullptr;
  // The update needs the request it stops, so it is published before the request is released. An
  // update of 0 tells the handler to stop.
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  m_pGiveUpTimer.reset();
  RestoreOffsets();
  RestoreControlsMode();
  RestoreFlashingMessages();
  if (m_pProgress) m_pProgress->Hide(kProgressMinimumMs);
}

// For an owner that goes away while the processor may live on. It undoes what the destructor
// undoes, but does not report a result. An answer that arrives afterwards finds no pending request
// and is ignored, and a second call finds the offsets and controls already restored.
void C1DBenchProcessor::Detach() {
  if (m_pRequest) {
    Log(eTraceInfo, "Detach: the bench stops with its owner");
    PublishRequestUpdate(0, m_pRequest);
  }
  m_pOwner = nullptr;
  m_pRequest.reset();
  m_pGiveUpTimer.reset();
  m_bSearchingForBeam = false;
  RestoreOffsets();
  RestoreControlsMode();
  RestoreFlashingMessages();
  HideProgress();
}

// True makes StartBenchProcess check the receiver's connection and search for the beam before it
// benches.
bool C1DBenchProcessor::IsElectricMastLaserBench() const {
  return m_nSensorType == kLaserReceiver && (m_bLeft ? IsLeftMastUW755() : IsRightMastUW755());
}

// A quick bench is always to zero, the offset Start passes. Otherwise the value comes straight
// from the settings, which WriteOffsets changes, so while a bench runs this is the offset being
// benched and not the earlier one.
double C1DBenchProcessor::GetCurrentBenchPointOffset() const {
  if (m_bQuick) return 0.0;
  const CVerticalGuidanceSettings guidance;
  if (m_nSensorType == kSonicTracer)
    return m_bLeft ? guidance.GetLeftSonicReferenceOffset() : guidance.GetRightSonicReferenceOffset();
  return m_bLeft ? guidance.GetLeftLaserReferenceOffset() : guidance.GetRightLaserReferenceOffset();
}

// Follows the progress window and not the request. The window is hidden with a minimum display
// time, so this can still be true for a moment after the request has ended.
bool C1DBenchProcessor::IsBenching() const { return m_pProgress && m_pProgress->IsShown(); }

// Stores the offset for each side that SidesWritten names and zeroes that side's lift vertical
// offset along with it. Both old values are saved first for RestoreOffsets.
void C1DBenchProcessor::WriteOffsets(double offset, bool absentSetpoint) {
  const CVerticalGuidanceSettings guidance;
  const bool sonic = m_nSensorType == kSonicTracer;
  // Only the first write of a bench saves. With 0.5 stored, writing 1.25 and then 1.3 must still
  // go back to 0.5; saving again would keep 1.25, a value that was never benched.
  if (!m_bOffsetsSaved) {
    for (int side = 0; side < 2; ++side) {
      if (!SidesWritten(side == 0)) continue;
      const bool left = side == 0;
      // Index 0 is the left side and 1 the right, as RestoreOffsets reads them.
      SStoredOffsets& saved = m_saved[side];
      if (sonic) {
        saved.m_dReference = left ? guidance.GetLeftSonicReferenceOffset() : guidance.GetRightSonicReferenceOffset();
        saved.m_dLiftVertical =
            left ? guidance.GetLeftSonicLiftVerticalOffset() : guidance.GetRightSonicLiftVerticalOffset();
      } else {
        saved.m_dReference = left ? guidance.GetLeftLaserReferenceOffset() : guidance.GetRightLaserReferenceOffset();
        saved.m_dLiftVertical =
            left ? guidance.GetLeftLaserLiftVerticalOffset() : guidance.GetRightLaserLiftVerticalOffset();
      }
    }
    m_bOffsetsSaved = true;
  }
  store::CChangeSet changes;
  if (SidesWritten(true)) {
    if (sonic) {
      guidance.SetLeftSonicReferenceOffset(offset, &changes);
      guidance.SetLeftSonicLiftVerticalOffset(0.0, &changes);
      // The bench setpoint is marked absent only when the offset itself is absent; an ordinary
      // offset leaves it alone.
      if (absentSetpoint && offset >= kAbsent) guidance.SetLeftSonicBenchSetpoint(kAbsent, &changes);
    } else {
      guidance.SetLeftLaserReferenceOffset(offset, &changes);
      guidance.SetLeftLaserLiftVerticalOffset(0.0, &changes);
    }
  }
  if (SidesWritten(false)) {
    if (sonic) {
      guidance.SetRightSonicReferenceOffset(offset, &changes);
      guidance.SetRightSonicLiftVerticalOffset(0.0, &changes);
      if (absentSetpoint && offset >= kAbsent) guidance.SetRightSonicBenchSetpoint(kAbsent, &changes);
    } else {
      guidance.SetRightLaserReferenceOffset(offset, &changes);
      guidance.SetRightLaserLiftVerticalOffset(0.0, &changes);
    }
  }
}

// Several ending paths call this one after another, so the flag is cleared at once and only the
// first call writes. After CancelBench, for example, the sensor's late answer comes through here
// again and changes nothing.
void C1DBenchProcessor::RestoreOffsets() {
  if (!m_bOffsetsSaved) return;
  m_bOffsetsSaved = false;
  Log(eTraceInfo, "RestoreOffsets: the bench did not succeed, the offsets go back");
  const CVerticalGuidanceSettings guidance;
  const bool sonic = m_nSensorType == kSonicTracer;
  store::CChangeSet changes;
  for (int side = 0; side < 2; ++side) {
    if (!SidesWritten(side == 0)) continue;
    const SStoredOffsets& saved = m_saved[side];
    if (side == 0 && sonic) {
      guidance.SetLeftSonicReferenceOffset(saved.m_dReference, &changes);
      guidance.SetLeftSonicLiftVerticalOffset(saved.m_dLiftVertical, &changes);
    } else if (side == 0) {
      guidance.SetLeftLaserReferenceOffset(saved.m_dReference, &changes);
      guidance.SetLeftLaserLiftVerticalOffset(saved.m_dLiftVertical, &changes);
    } else if (sonic) {
      guidance.SetRightSonicReferenceOffset(saved.m_dReference, &changes);
      guidance.SetRightSonicLiftVerticalOffset(saved.m_dLiftVertical, &changes);
    } else {
      guidance.SetRightLaserReferenceOffset(saved.m_dReference, &changes);
      guidance.SetRightLaserLiftVerticalOffset(saved.m_dLiftVertical, &changes);
    }
  }
}

// The offset is in metres. Event 73 goes out only if the controls are already in benching mode, so
// EnterBenchingControlsMode has to come before this call.
void C1DBenchProcessor::SetBenchPointOffset(double metres) {
  Log(eTraceInfo, "SetBenchPointOffset: Value %.4f", metres);
  if (m_bBenchingControlsMode) PublishSimpleUIEvent(eBenchingWithoutAutomatics, 0);
  m_dBenchPointOffset = metres;
  WriteOffsets(metres, true);
}

// When automatics are not allowed the flag stays false, and then neither event 73 nor a restoring
// event is published for this bench.
void C1DBenchProcessor::EnterBenchingControlsMode() {
  // Entered once per bench: the controls are told again only after they were restored.
  if (m_bBenchingControlsMode || !IsBenchWithAutomaticsAllowed()) return;
  // The argument names the side: 1 is left, 2 is right.
  PublishSimpleUIEvent(eBenchingWithAutomatics, m_bLeft ? 1u : 2u);
  m_bBenchingControlsMode = true;
}

// A quick bench returns to the normal controls, any other to the setup controls. The flag lets the
// overlapping ending paths call this freely while the controls are told once.
void C1DBenchProcessor::RestoreControlsMode() {
  if (m_bBenchingControlsMode) {
    PublishSimpleUIEvent(m_bQuick ? eNormalControls : eSetupControls, 0);
    m_bBenchingControlsMode = false;
  }
  if (m_bQuick) RestoreFlashingMessages();
}

void C1DBenchProcessor::RestoreFlashingMessages() {
  if (!m_bMessagesSuppressed) return;
  m_bMessagesSuppressed = false;
  PublishSimpleUIEvent(eRestoreFlashing, 0);
}

// The controls mode is entered before the offset is set, because setting it publishes an event
// that depends on that mode. If the start is refused, offsets, controls and messages are all put
// back here, and the caller learns of it from the return value alone, not through
// OnBenchingFinished.
bool C1DBenchProcessor::StartQuickBench(std::unique_ptr<CActionMessageWindow> progress, double offset) {
  PublishSimpleUIEvent(eSuppressFlashing, 0);
  m_bMessagesSuppressed = true;
  EnterBenchingControlsMode();
  SetBenchPointOffset(offset);
  const bool started = StartBenchProcess(std::move(progress));
  if (!started) {
    RestoreOffsets();
    RestoreControlsMode();
    RestoreFlashingMessages();
  }
  return started;
}

// A parent given to the constructor wins; the window passed here is otherwise kept as parent for
// the strike selection dialog.
bool C1DBenchProcessor::Start(CWnd* over) {
  if (!m_pParent) m_pParent = over;
  return StartQuickBench(std::make_unique<CActionMessageWindow>(over), 0.0);
}

// False means no request was sent, and undoing the offset and the controls mode is left to the
// caller. True means a request is out and the result will reach the owner later. The progress
// window may be null.
bool C1DBenchProcessor::StartBenchProcess(std::unique_ptr<CActionMessageWindow> progress) {
  Log(eTraceInfo, "StartBenchProcess");
  m_pProgress = std::move(progress);
  // A linked bench gets two answers to a request: the first only lowers the count from 2 to 1, the
  // second moves the bench on.
  m_uResponsesOutstanding = m_bLinked ? 2 : 1;
  if (IsElectricMastLaserBench()) {
    const int device = m_bLeft ? kLeftReceiver : kRightReceiver;
    if (!IsDeviceConnected(device)) {
      ShowMessageBoxStrings(kBenchingError, "The laser receiver is not connected or configured properly.",
                            std::string("Check the sensor connection.\n") + kPressOk);
      return false;
    }
    if (m_pProgress) m_pProgress->Show("Benching ...", "Press Esc to cancel.");
    m_bSearchingForBeam = true;
  } else {
    // A value at or above kAbsent means no offset was set, so there is nothing to bench to.
    if (m_dBenchPointOffset >= kAbsent) return false;
    if (m_pProgress) m_pProgress->Show("Benching ...", std::string());
  }
  // Four consecutive types: 34 for the left laser, 35 for the right laser, 36 for the left sonic
  // and 37 for the right sonic.
  m_lBenchRequestType =
      (m_nSensorType == kSonicTracer ? LiftRequest::kBenchLeft + 2 : LiftRequest::kBenchLeft) + (m_bLeft ? 0 : 1);
  // Record can only raise the result, so a failure from an earlier bench would stick without this
  // reset.
  m_nResult = eSuccess;
  // The first argument of the search is 2 for a linked bench, otherwise 0 for left and 1 for
  // right. The bench request itself is sent from ProcessMessage once the search has been answered.
  if (m_bSearchingForBeam) {
    Log(eTraceInfo, "StartBenchProcess: StartSearchForBeam");
    // Search for the beam to the middle of the receiver, within the window, in benching mode.
    SendRequest(std::make_shared<const CFindStrikeRequest>(m_bLinked ? 2 : (m_bLeft ? 0 : 1), 0.0, kFindStrikeWindow,
                                                           kFindStrikeBenchMode, kRequestTimeoutMs));
  } else {
    Log(eTraceInfo, "StartBenchProcess: StartBench");
    SendBenchRequest();
  }
  return true;
}

void C1DBenchProcessor::SendRequest(std::shared_ptr<const CRequest> request) {
  // Kept before publishing, so that an answer arriving during the publish already finds its
  // request.
  m_pRequest = request;
  // A handler that took the request and then fell silent would leave the sensor benching and the
  // controls in benching mode: the processor gives it up a little after the request's time-out.
  if (m_hWnd) m_pGiveUpTimer = StartWindowTimer(m_hWnd, kRequestTimeoutMs + kGiveUpMarginMs, false);
  PublishSharedRequest(std::move(request));
}

void C1DBenchProcessor::SendBenchRequest() {
  SendRequest(std::make_shared<const CRequest>(m_lBenchRequestType, ToBenchMillimetres(m_dBenchPointOffset),
                                               kRequestTimeoutMs));
}

// A normal bench gives back the offsets and controls now but keeps its request, so the owner hears
// the result only when the sensor answers or the give-up timer fires. A quick bench drops the
// request and reports at once.
void C1DBenchProcessor::CancelBench() {
  Log(eTraceInfo, "CancelBench");
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  if (m_pProgress) m_pProgress->Show("Canceling ...", std::string());
  // The blade stops benching at once, not when the device gets round to answering.
  RestoreOffsets();
  RestoreControlsMode();
  if (m_bQuick) {
    // The run screen lets the processor go now: the device's answer is not waited for.
    m_pRequest.reset();
    m_pGiveUpTimer.reset();
    m_bSearchingForBeam = false;
    HideProgress();
    RestoreFlashingMessages();
    // Comes last because the owner may let the processor go inside this call; no member is touched
    // after it.
    if (CBenchingOwner* owner = m_pOwner) owner->OnBenchingFinished(m_nResult);
  }
}

// The request stays pending: this update changes how the search runs and does not end it.
void C1DBenchProcessor::ReverseSearch() {
  if (m_pRequest) PublishRequestUpdate(kReverseSearchUpdate, m_pRequest);
}

// Unlike CancelBench, this leaves offsets, controls and progress window as they are; the bench
// goes on with whatever the handler answers.
void C1DBenchProcessor::StopSearch() {
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
}

// Keeps the highest code seen, so the order of the result values matters: success must be the
// lowest, and the specific failures must lie above eFailed to replace it.
void C1DBenchProcessor::Record(int result) { m_nResult = std::max(m_nResult, result); }

void C1DBenchProcessor::HideProgress() {
  if (m_pProgress) m_pProgress->Hide(kProgressMinimumMs);
}

// Moves the bench on by one answer. A failure is recorded first, then outstanding answers are
// waited for, and the last one decides: a found beam leads to the bench request, a finished search
// to the choice of a strike, and anything else ends the bench.
void C1DBenchProcessor::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  Log(eTraceDebug, "ProcessMessage: CResponse is ours");
  const LONG status = response->m_lStatus;
  // Every status outside these three is a failure, first recorded in general and then refined: 33
  // becomes eFailed and then eTooCloseToEdge.
  if (status != eResponseDone && status != kStatusEnded && status != C1DBenchResponse::kSearchDone) {
    Record(eFailed);
    if (status == kStatusTimedOut) {
      Log(eTraceInfo, "ProcessMessage: CResponse eTimedOut");
      Record(eTimedOut);
    } else if (status == kStatusTooCloseToEdge) {
      Log(eTraceInfo, "ProcessMessage: CResponse eTooCloseToEdge");
      Record(eTooCloseToEdge);
    }
  }
  // Returning here loses nothing, since a failure in this first answer is already held in
  // m_nResult.
  if (m_uResponsesOutstanding > 1) {
    --m_uResponsesOutstanding;
    Log(eTraceDebug, "ProcessMessage: CResponse: need more responses");
    return;
  }
  // The beam search is only a middle step. Its request is ended before SendBenchRequest replaces
  // m_pRequest, and the count is set anew because the bench request gets answers of its own.
  if (m_nResult == eSuccess && status != kStatusEnded && m_pRequest->GetType() == LiftRequest::kFindStrike) {
    Log(eTraceInfo, "ProcessMessage: CResponse:  Successful response to find-the-strike request");
    m_bSearchingForBeam = false;
    PublishRequestUpdate(0, m_pRequest);
    m_uResponsesOutstanding = m_bLinked ? 2 : 1;
    SendBenchRequest();
    return;
  }
  // The answer is in, so the time-out must not run on while the operator chooses a strike;
  // SendRequest starts a new one.
  m_pGiveUpTimer.reset();
  if (status == C1DBenchResponse::kSearchDone) {
    // True means a further request is out: the controls stay in benching mode and the owner is not
    // told yet.
    if (ProcessMultiStrikeResponse(*response)) return;
  } else {
    ProcessFinalBenchResponse(status);
  }
  RestoreControlsMode();
  FinishOwner();
}

void C1DBenchProcessor::FinishOwner() {
  if (!m_pOwner) return;
  // Stored in tenths of a millimetre without truncation: a last strike of 0.01234 m gives 123.4,
  // and one that is not finite gives kAbsent.
  const double height = IsFinite(m_dLastStrike) ? m_dLastStrike * 10000.0 : kAbsent;
  if (IsQJ655MastFitted(1)) WriteDouble(ESection::eQJ655, regid::QJ655::LeftQJ655StrikeHeightAt1DBench, height);
  if (IsQJ655MastFitted(2)) WriteDouble(ESection::eQJ655, regid::QJ655::RightQJ655StrikeHeightAt1DBench, height);
  // Callers make FinishOwner their last step, since the owner may release the processor in
  // response.
  m_pOwner->OnBenchingFinished(m_nResult);
}

void C1DBenchProcessor::ProcessFinalBenchResponse(LONG status) {
  Log(eTraceInfo, "ProcessFinalBenchResponse:");
  m_pRequest.reset();
  HideProgress();
  // A linked bench whose first answer failed has failed, whatever the second one says.
  const bool succeeded = status == eResponseDone && m_nResult == eSuccess;
  // The offsets are settled before the owner hears of success, so in EndBenching it already finds
  // the final ones in the settings.
  BenchingHasStopped(!succeeded);
  if (succeeded && m_pOwner) m_pOwner->EndBenching();
}

// Turns the strikes of a finished search into a set-strike request. A single strike is used
// without asking; several are put to the operator. True means the request was sent, false that the
// bench has ended and its offsets are back.
bool C1DBenchProcessor::ProcessMultiStrikeResponse(const CResponse& response) {
  Log(eTraceInfo, "ProcessMultiStrikeResponse:");
  // Dropped before any dialog opens: messages are still handled while one is up, and another
  // answer with the old id must not be taken for a current one.
  m_pRequest.reset();
  std::vector<sensors::CLaserStrikeRecord> strikes;
  // An answer of another type yields no strikes and so ends as a failed bench below.
  if (const auto* bench = dynamic_cast<const C1DBenchResponse*>(&response)) {
    for (const auto& [position, good] : bench->m_vecClusters) {
      // A position that is no number would be sent as a strike nobody saw.
      if (!IsFinite(position)) {
        Log(eTraceWarning, "ProcessMultiStrikeResponse: a strike that is not finite is refused");
        continue;
      }
      strikes.push_back({position, good});
    }
  }
  if (strikes.empty()) {
    Log(eTraceInfo, "ProcessMultiStrikeResponse: No Strikes");
    Record(eFailed);
    HideProgress();
    BenchingHasStopped(true);
    return false;
  }
  double position = strikes.front().m_dPosition;
  if (strikes.size() > 1) {
    Log(eTraceInfo, "ProcessMultiStrikeResponse: We have multiple strikes");
    // Asks again after a strike marked bad. The loop ends with a good choice, a cancel, or an
    // owner that has gone.
    for (;;) {
      sensors::CSelectLaserStrikeDialog selection(strikes, 0.0, m_pParent);
      const INT_PTR result = selection.DoModal();
      if (result == IDCANCEL) {
        Log(eTraceInfo, "ProcessMultiStrikeResponse: Operator wants to cancel");
        HideProgress();
        BenchingHasStopped(true);
        if (m_pOwner) m_pOwner->EndBenching();
        return false;
      }
      // Detach can run while the dialog is open, so the owner is checked again before it is used
      // below.
      if (result != IDOK || !m_pOwner) {
        HideProgress();
        BenchingHasStopped(true);
        return false;
      }
      if (!selection.GetChosenStrike().m_bGood) {
        Log(eTraceInfo, "ProcessMultiStrikeResponse: Operator picked a bad strike");
        ShowMessageBoxStrings(kBenchingError, "Too much laser strike variation during bench.", kPressOk);
        // The message box leaves the same opening for Detach, hence the second check.
        if (!m_pOwner) {
          HideProgress();
          BenchingHasStopped(true);
          return false;
        }
        continue;
      }
      position = selection.GetChosenStrike().m_dPosition;
      m_pOwner->UpdateBenchSoftkeys(false);
      Log(eTraceInfo, "ProcessMultiStrikeResponse: Operator has chosen a strike");
      break;
    }
  }
  // One answer is expected here, even for a linked bench. As the request is not a beam search, an
  // eResponseDone then ends in ProcessFinalBenchResponse.
  m_uResponsesOutstanding = 1;
  SendRequest(
      std::make_shared<const CRequest>(kSetStrikeRequest, ToBenchTenthMillimetres(position), kRequestTimeoutMs));
  return true;
}

// Common end of a bench. On success the saved-offsets flag is cleared without writing; if it
// stayed set, the destructor's RestoreOffsets would undo the offset just benched.
void C1DBenchProcessor::BenchingHasStopped(bool failed) {
  Log(eTraceInfo, "BenchingHasStopped:");
  m_pRequest.reset();
  m_pGiveUpTimer.reset();
  // A bench that did not succeed leaves the offsets as they were before it; a success keeps them.
  if (failed)
    RestoreOffsets();
  else
    m_bOffsetsSaved = false;
  m_bSearchingForBeam = false;
  if (m_pOwner) m_pOwner->UpdateBenchSoftkeys(true);
}

// Ends a bench without waiting for an answer, after a time-out or a lost sensor. The handler is
// told while the request still exists; once that is released, a late answer matches nothing.
void C1DBenchProcessor::Abandon(int result) {
  if (m_pRequest) PublishRequestUpdate(0, m_pRequest);
  Record(result);
  m_uResponsesOutstanding = 0;
  HideProgress();
  BenchingHasStopped(true);
  RestoreControlsMode();
  FinishOwner();
}

// Strikes are passed on from whichever device sent them, together with its number, so choosing the
// right receiver is up to the owner.
void C1DBenchProcessor::ProcessMessage(std::shared_ptr<const CRawLaserStrike> strike) {
  if (!strike) return;
  m_dLastStrike = strike->m_dAbsoluteStrikeHeight;
  if (m_pOwner) m_pOwner->OnLaserStrike(strike->m_dAbsoluteStrikeHeight, strike->m_nSystemDevice);
}

void C1DBenchProcessor::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) {
  if (!event || !m_bBenchingControlsMode) return;
  // Another screen switching the controls is reported; the bench does not switch them back, so
  // the controls never go back into benching once something else has taken them.
  switch (static_cast<int>(event->GetEvent())) {
    case eNormalControls: Log(eTraceWarning, "Entering another controls mode (%d) from benching mode", 65); break;
    case eValveSpeedTest: Log(eTraceFatal, "Entering valve speed test mode from benching mode!"); break;
    case eValveCalibration: Log(eTraceFatal, "Entering valve cal mode from benching mode!"); break;
    default: break;
  }
}

// A linked bench depends on both receivers, so 51 and 52 both count. An unlinked left laser bench
// watches 51 alone, a left sonic bench 27.
bool C1DBenchProcessor::IsBenchedDevice(int device) const {
  if (m_nSensorType == kSonicTracer) return device == (m_bLeft ? kLeftSonic : kRightSonic);
  if (m_bLinked) return device == kLeftReceiver || device == kRightReceiver;
  return device == (m_bLeft ? kLeftReceiver : kRightReceiver);
}

// Any state other than connected counts as a loss, but only for a benched sensor and while a
// request is pending.
void C1DBenchProcessor::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (!info || !m_pRequest || !IsBenchedDevice(info->m_nSystemDevice)) return;
  if (info->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected) return;
  Log(eTraceWarning, "The benched sensor %d was lost: the bench stops", info->m_nSystemDevice);
  Abandon(eFailed);
}

LRESULT C1DBenchProcessor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pGiveUpTimer, wParam)) {
    // Released before Abandon, so the timer counts once. If the answer came first there is no
    // request left and the tick does nothing.
    m_pGiveUpTimer.reset();
    if (m_pRequest) {
      Log(eTraceWarning, "Bench request %lu not answered in time: cancelled",
          static_cast<unsigned long>(m_pRequest->GetId()));
      Abandon(eTimedOut);
    }
    return 0;
  }
  return CNonThreadedWindowMessageQueue::WindowProc(message, wParam, lParam);
}

}  // namespace bench
