/*
 * Lets the operator bench the selected mast's side against a typed elevation, in a modal dialog
 * driven by soft keys and bus messages. The constructor reads the side once and builds the entries
 * and keys for it; each 3D solution then refreshes the current tip elevation. The bench key
 * publishes one request, and the response with the same id either closes the dialog or shows why
 * it failed. m_pRequest ties these together: while it is set a bench is running, a second is
 * refused, and leaving the dialog cancels it. Elevations are kept in metres and converted only for
 * display and typing.
 */
#include "Kavren/setup/PaverBenching.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/paver/PaverRequests.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/MachineSetupCommon.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/units/Utilities.h"
#include "devices/framework/WaitForResponse.h"

namespace kavren::setup {

namespace {

// Marks a value that is not there, in the settings as well as in solved coordinates. It is
// compared exactly, so test for it before scaling.
constexpr double kNone = 1e308;
constexpr UINT kDialog = 4060;
constexpr int kInstructions = 1042, kTarget = 1040, kCurrentLabel = 4104, kCurrentValue = 4105, kCurrentUnit = 4106,
              kElevationLabel = 1039, kElevationEdit = 1037, kElevationUnit = 1036, kWarning = 1038;
constexpr UINT kBenchingError = 20568, kTooMuchMovement = 480, kTooFewPositions = 20592, kBenchFailed = 4170;
constexpr UINT kPressEscToCancel = 20086, kOutOfRange = 479;
// Both in metres, whatever unit the dialog shows.
constexpr double kMinElevation = -2000, kMaxElevation = 10000;
constexpr DWORD kReadinessWaitMs = 100, kFreshSolutionMs = 500, kRequestTimeoutMs = 10000, kClearingShownMs = 1000;
// Positions of the two screed tips in the solution's m_points.
constexpr size_t kLeftScreedTip = 3, kRightScreedTip = 5;

std::string Text(UINT id) { return LoadResourceStringOrEmpty(id); }

// A function-local static is built on first use, so a source can be registered at any point of
// start-up.
std::function<std::string()>& StatusTextSource() {
  static std::function<std::string()> source;
  return source;
}

// Negative decimals count as none. For example 1.23456 with 3 decimals gives "1.235".
std::string Format(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, value);
  return text;
}

class CPaver3DBenchingDialog final : public UI::CStandaloneDialog {
 public:
  CPaver3DBenchingDialog() : CStandaloneDialog(kDialog), m_progress(Text(20567), Text(kPressEscToCancel)) {
    CPavingKeys& k = GetPavingKeys();
    // 1 is the left mast and 2 the right; any other value leaves nothing to bench. The side stays
    // fixed for the life of the dialog.
    m_nSide = k.PaverMastSelected.GetValue();
    MakeDistanceUnitsDescriptor(static_cast<int>(k.UnitsDistance.GetValue()), true, &m_units);
    AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(20590)));
    AddEntry(std::make_unique<UI::CSetControlText>(kInstructions, static_cast<UINT>(481)));
    const double offset = m_nSide == 1   ? k.PaverLeft3DBenchOffset.GetValue()
                          : m_nSide == 2 ? k.PaverRight3DBenchOffset.GetValue()
                                         : kNone;
    // The clear key is offered only if this side has a bench offset. Both branches fill five
    // positions (1 + 4 or 5 blanks), so the bench key is sixth either way.
    if (offset != kNone)
      AddSoftkey(UI::MakeFunctorSoftkey(
                     Text(20582), [this] { ClearBench(); }, 0))
          .AddBlankSoftkeys(4);
    else
      AddBlankSoftkeys(5);
    if (m_nSide == 1 || m_nSide == 2) {
      const bool left = m_nSide == 1;
      AddSoftkey(UI::MakeFunctorSoftkey(
          Text(left ? 20580 : 20581), [this] { Bench(); }, 0));
      AddEntry(std::make_unique<UI::CSetControlText>(kTarget, Text(477) + "  " + Text(left ? 20308 : 20309)));
      AddEntry(std::make_unique<UI::CSetControlText>(kElevationLabel, static_cast<UINT>(left ? 474 : 476)));
      AddEntry(std::make_unique<UI::CSetControlText>(kElevationUnit, m_units.m_strLabel));
    } else {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Selected Mast Side: %d\n", m_nSide);
      AddEntry(std::make_unique<UI::CHideControl>(kElevationLabel));
      AddEntry(std::make_unique<UI::CHideControl>(kElevationEdit));
      AddEntry(std::make_unique<UI::CHideControl>(kElevationUnit));
    }
    AddEntry(std::make_unique<UI::CSetControlText>(kCurrentUnit, m_units.m_strLabel));
    AddEntry(std::make_unique<UI::CSetControlText>(kWarning, static_cast<UINT>(475)));
    AddEntry(std::make_unique<UI::CSetControlText>(kCurrentLabel, static_cast<UINT>(4107)));
    // Subscribed last, once the side, units and entries that the handlers rely on are in place.
    SubscribeToMessage<C3DSolution>(this);
    SubscribeToMessage<CResponse>(this);
  }
  // Unsubscribing comes first so that no message reaches the dialog while it is being torn down.
  // CancelBench then covers closings that did not pass through OnCancel, and does nothing if the
  // request is already gone.
  ~CPaver3DBenchingDialog() override {
    UnsubscribeFromMessage<CResponse>(this);
    UnsubscribeFromMessage<C3DSolution>(this);
    CancelBench();
  }

  void OnAfterInit() override {
    CStandaloneDialog::OnAfterInit();
    if (m_nSide == 1 || m_nSide == 2) {
      const double stored = m_nSide == 1 ? GetPavingKeys().PaverLeftBenchPointHeight.GetValue()
                                         : GetPavingKeys().PaverRightBenchPointHeight.GetValue();
      if (stored != kNone)
        SetDlgItemText(kElevationEdit, Format(stored * m_units.m_dFactor, m_units.m_nDecimals).c_str());
    }
    // Blocks the UI thread for at most 100 ms, although the request itself may live for 10 s.
    const std::shared_ptr<const CResponse> ready = SendRequestAndWait(
        std::make_shared<const CRequest>(ePositioningReadyRequest, 0, kRequestTimeoutMs), kReadinessWaitMs);
    // No answer in time is treated like a refusal.
    if (!ready || ready->m_lStatus != 0) {
      ShowMessageBoxStrings(Text(kBenchingError), BenchStatusText(), Text(kPressEscToCancel));
      // Posted and not called directly, so the dialog finishes initialising before it is closed.
      PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
  }
  // Enter does nothing here: only the bench key benches.
  void OnOK() override {}
  void OnCancel() override {
    CancelBench();
    CStandaloneDialog::OnCancel();
  }

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const C3DSolution> solution) override {
    if (!solution || !IsOpen() || (m_nSide != 1 && m_nSide != 2)) return;
    const C3DCoord& tip = solution->m_points[m_nSide == 1 ? kLeftScreedTip : kRightScreedTip];
    // An unsolved tip empties the field, so an old elevation does not stay on screen.
    const std::string text = tip.z == kNone ? std::string() : Format(tip.z * m_units.m_dFactor, m_units.m_nDecimals);
    char shown[64] = {};
    GetDlgItemText(kCurrentValue, shown, sizeof shown);
    // Writes only when the text differs, which spares a repaint for solutions that round to the
    // same figures.
    if (text != shown) SetDlgItemText(kCurrentValue, text.c_str());
  }
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    // Responses to other requests arrive here too, including the readiness one. After a cancel
    // m_pRequest is empty, so a late answer is dropped.
    if (!m_pRequest || !response || response->m_dwRequestId != m_pRequest->GetId()) return;
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                       "Request response recieved to request %d, result code = %d",
                       static_cast<int>(response->m_dwRequestId), static_cast<int>(response->m_lStatus));
    // Cleared before any box is shown: the bench is over, so closing must not cancel it and the
    // key may start another.
    m_pRequest.reset();
    m_progress.Stop();
    if (!IsOpen()) return;
    if (response->m_lStatus == 0) {
      // The base version is called by name because this class's own OnOK does nothing.
      CStandaloneDialog::OnOK();
      return;
    }
    const CBenchFailureText failure = BenchFailureText(response->m_lStatus);
    ShowMessageBoxStrings(Text(failure.m_nTitle), Text(failure.m_nText), Text(failure.m_nWhatToDo));
  }

 private:
  void Bench() {
    if (m_pRequest || !IsOpen()) return;
    // Needs a solution no older than 500 ms; without one no request is sent.
    if (!KeepLatestMessage::GetLatest<C3DSolution>(kFreshSolutionMs).Get()) {
      ShowMessageBoxStrings(Text(kBenchingError), Text(kTooFewPositions), Text(kPressEscToCancel));
      return;
    }
    char typed[64] = {};
    GetDlgItemText(kElevationEdit, typed, sizeof typed);
    const double shown = StringToDoubleOrInvalid(typed);
    // The invalid marker is caught before the division, which would turn it into a different
    // number. In feet, a typed 100 becomes 30.48 m.
    const double metres = std::isfinite(shown) && shown != kNone ? shown / m_units.m_dFactor : kNone;
    // Both limits are themselves allowed. The message converts them to the shown unit, so in feet
    // the lower one reads about -6561.68.
    if (metres == kNone || metres < kMinElevation || metres > kMaxElevation) {
      std::string text = Text(kOutOfRange);
      text = FormatString2(text, Format(kMinElevation * m_units.m_dFactor, m_units.m_nDecimals),
                           Format(kMaxElevation * m_units.m_dFactor, m_units.m_nDecimals));
      ShowMessageBoxStrings(Text(kBlankTitle), text, Text(kPressOkToContinue));
      return;
    }
    const LONG kind = m_nSide == 1 ? e3DBenchRequest : e3DBenchRequestAlternative;
    // The request is stored and the progress started before publishing, so even an immediate
    // response finds its id and stops a progress that is already running.
    m_pRequest = std::make_shared<const CPaver3DBenchRequest>(metres, kRequestTimeoutMs, kind);
    m_progress.Start(this);
    (new CMessage<CRequest>(m_pRequest))->Publish();
  }
  // A bench still running when the dialog goes is stopped.
  void CancelBench() {
    if (!m_pRequest) return;
    (new CMessage<CRequestUpdate>(std::make_shared<const CRequestUpdate>(0, std::move(m_pRequest))))->Publish();
    // Leaves the pointer empty whatever the update did with it, so a second call returns at once.
    m_pRequest.reset();
    m_progress.Stop();
  }
  void ClearBench() {
    // m_pClearing is not reset after use, so further presses have no effect while the dialog is on
    // its way out.
    if (m_pClearing || !IsOpen()) return;
    m_pClearing = std::make_unique<CActionMessageWindow>(this);
    m_pClearing->ShowText(20583);
    PublishConfigurationChange(74, 0);
    // Set before Hide starts the 1000 ms delay. The base OnCancel skips CancelBench, which the
    // destructor still runs.
    m_pClearing->WhenRemoved([this] {
      if (IsOpen()) CStandaloneDialog::OnCancel();
    });
    m_pClearing->Hide(kClearingShownMs);
  }

  int m_nSide = 0;
  CDistanceUnitsDescriptor m_units;
  UI::CActionMessageWindowProgressHandler m_progress;
  std::shared_ptr<const CRequest> m_pRequest;
  std::unique_ptr<CActionMessageWindow> m_pClearing;
};

}  // namespace

// Results 30 and 31 share one text, as both mean that too few usable positions were averaged.
CBenchFailureText BenchFailureText(LONG result) {
  if (result == kBenchTooMuchMovement) return {kBenchingError, kTooMuchMovement, kPressOkToContinue};
  if (result == kBenchTooFewPositions || result == kBenchTooFewGoodPositions)
    return {kBenchingError, kTooFewPositions, kPressOkToContinue};
  // Any other failure still gets a message, so a bench that did not happen never looks done.
  return {kBenchingError, kBenchFailed, kPressOkToContinue};
}

void SetBenchStatusTextSource(std::function<std::string()> source) { StatusTextSource() = std::move(source); }
// Calling an empty std::function throws, hence the test before the call.
std::string BenchStatusText() { return StatusTextSource() ? StatusTextSource()() : std::string(); }

// The parent is not used. The dialog lives on the stack, so its destructor has unsubscribed it and
// cancelled a running bench before the result reaches the caller.
int ShowPaver3DBenching(CWnd* /*parent*/) {
  CPaver3DBenchingDialog dialog;
  return static_cast<int>(dialog.DoModal());
}

}  // namespace kavren::setup
