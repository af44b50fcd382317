/*
 * Carries a daily measure-up from report to stored points over the message bus: requests go out,
 * answers are matched by request id, and the wizard page waits in between. A Next passes through a
 * page's entries in the order they were added; an entry that isn't ready keeps the CProceedObject
 * and calls Proceed on it once its answer has come. The measuring page needs two messages, the
 * fetch's response and the scratchpad itself, so two entries there work as a pair. The tilt null
 * points are stored during the wizard, whereas the daily points and the mould name wait for
 * Finish. Report, wizard and stored-point check share the same agreement functions.
 */
#include "Kavren/setup/MouldMeasureup.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/kerb/MeasureupAgreement.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/paver/PaverRequests.h"
#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/MachineSetupCommon.h"
#include "Kavren/setup/PictureEntry.h"
#include "Kavren/setup/ScratchpadRetrieval.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/IconStatic.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/WizardPage.h"
#include "SharedLib/units/Utilities.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/totalstation/TamsoScratchpadMessage.h"
#include "settings/AppSettings.h"

namespace kavren::setup {

namespace {

// Marks a value as absent and is compared by equality, so it must be passed on unscaled. As a fit
// error it also fails the tolerance comparison by itself, being larger than a realistic tolerance.
constexpr double kNone = 1e308;
constexpr DWORD kRequestTimeoutMs = 10000;

// Dialog templates.
constexpr UINT kReportDialog = 36, kMoldPageDialog = 53, kTiltPageDialog = 38, kMeasurePageDialog = 42,
               kFinishedPageDialog = 33;
constexpr int kTitleControl = 20587, kReportControl = 208, kListControl = 133, kListText = 302;
constexpr int kTitleFont = 4, kReportFont = 3, kForwardLine = 95;
// The level-machine page's picture.
constexpr int kPictureControl = 20555;
constexpr UINT kMachineBitmap = 20253;

// Requests and devices.
constexpr LONG kDeviceList = 66, kStopTotalStation = 15, kFetchScratchpad = 22;
constexpr LONG kTiltSensor = 63, kMachineRadio = 52, kTotalStation = 8;
// Connection states as the device list reports them. CCheckRequiredDevices accepts the second one
// for the total station alone.
constexpr int kConnected = 3, kWaitingForStart = 5;

// Texts.
constexpr UINT kCalibrate = 406, kReport = 73, kQualityOk = 412, kQualityInsufficient = 413, kNotAvailable = 20005;
constexpr UINT kFailedToRetrieve = 131, kDevicesMissing = 358, kPleaseWait = 20358;
constexpr UINT kStopFailureTitle = 20473, kStopFailure = 20080;
constexpr UINT kCalibrationFailureTitle = 300, kNoSensorData = 298, kTooMuchMovement = 297, kPitchFailed = 354,
               kCrossSlopeFailed = 355;
constexpr UINT kMatchesNeither = 414, kInstallationMismatch = 415, kMoldMismatch = 416;

std::string Text(UINT id) { return LoadResourceStringOrEmpty(id); }
void Log(LONG level, const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text); }
int Box(UINT title, UINT text) { return ShowMessageBoxStrings(Text(title), Text(text), Text(kPressOkToContinue)); }

// The mould records are looked up in the same store that holds the current mould's name, so the
// store is reached through that key.
store::CAppSettings* Store() { return GetPavingKeys().KerbCurrentMoldName.GetStore(); }

// Replaces the first occurrence and leaves the text alone when there is none. The length is fixed
// at two characters, so placeholders must have the form "%1"; "%10" would leave its "0" behind.
std::string Replace(std::string text, const char* placeholder, const std::string& value) {
  if (const size_t at = text.find(placeholder); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

void PublishRequest(const std::shared_ptr<const CRequest>& request) { (new CMessage<CRequest>(request))->Publish(); }

// A wizard page whose entries can end a proceed cycle that failed: the page stays, and the next
// Next starts a new cycle.
class CMeasureupPage final : public UI::CWizardPage {
 public:
  explicit CMeasureupPage(UINT dialogId) : CWizardPage(dialogId) {}
  void Hold() { EndProceedCycle(); }
};

// Does nothing for a null dialog or one that isn't a CMeasureupPage, so entries can call it
// without knowing which kind of dialog hosts them.
void HoldPage(CWnd* dialog) {
  if (auto* page = dynamic_cast<CMeasureupPage*>(dialog)) page->Hold();
}

// Sends its request on proceed and holds the page until the answer, with "Please wait ..." over
// it. The answer function decides: true lets the page go on; false has told the operator why,
// and the page stays. Once it has gone on, a later proceed passes at once, unless the entry
// fetches anew each time.
class CRequestAndWait : public UI::CEntry, public CNonThreadedWindowMessageQueue {
 public:
  using CFactory = std::function<std::shared_ptr<const CRequest>()>;
  using CAnswer = std::function<bool(const std::shared_ptr<const CResponse>&)>;

  CRequestAndWait(CFactory make, CAnswer answer, bool everyTime = false, UINT waitText = kPleaseWait)
      : m_make(std::move(make)), m_answer(std::move(answer)), m_bEveryTime(everyTime), m_progress(Text(waitText), {}) {
    // Subscribed for the entry's whole life, not just while it waits. Responses to other requests
    // therefore arrive here too, and ProcessMessage has to sort them out by id.
    SubscribeToMessage<CResponse>(this);
  }
  ~CRequestAndWait() override {
    UnsubscribeFromMessage<CResponse>(this);
    CancelOutstanding();
  }

  // True from publishing the request until its response or a cancel.
  // CGetScratchpadAndWriteSettings uses this to tell whether a scratchpad belongs to the running
  // fetch.
  bool IsWaiting() const { return m_pRequest != nullptr; }
  // Forgets a success and a held proceed: the next proceed asks again.
  void Rearm() {
    m_bDone = false;
    // The request itself stays outstanding. When its response arrives later, it finds no held
    // proceed and so doesn't turn the page.
    m_pHeld = nullptr;
  }

  void Proceed(UI::CProceedObject* proceed) override {
    if (m_bDone) {
      proceed->Proceed();
      return;
    }
    // Stored before the check for a running request: a second proceed during the wait replaces the
    // held one but sends no second request.
    m_pHeld = proceed;
    if (m_pRequest) return;
    // Kept in the member before it is published, because ProcessMessage recognises the answer by
    // comparing its id with this request's.
    m_pRequest = m_make();
    m_progress.Start(GetDialog());
    PublishRequest(m_pRequest);
  }
  void Discard() override { CancelOutstanding(); }
  void OnDialogDestroyed() override { CancelOutstanding(); }

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    // The bus delivers the responses to other entries' requests as well. Without the id check, the
    // answer to the stop request could be taken for that of the calibration. After a cancel
    // m_pRequest is null, so a late answer is dropped here.
    if (!m_pRequest || !response || response->m_dwRequestId != m_pRequest->GetId()) return;
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                       "Request response recieved to request %d, result code = %d",
                       static_cast<int>(response->m_dwRequestId), static_cast<int>(response->m_lStatus));
    // The waiting state is cleared before the answer function runs, since that may put up a
    // message box. By then the progress window is gone, IsWaiting is false and a repeated response
    // no longer matches.
    m_pRequest.reset();
    m_progress.Stop();
    UI::CProceedObject* held = std::exchange(m_pHeld, nullptr);
    // With the dialog gone there is no page to turn, so the answer function isn't called and
    // nothing it would store is written.
    if (!GetDialog()) return;
    if (!m_answer(response)) {
      HoldPage(GetDialog());
      return;
    }
    // With m_bEveryTime set the entry stays unfinished, so coming back to the page and pressing
    // Next sends a new request. Otherwise a success is remembered until Rearm.
    m_bDone = !m_bEveryTime;
    // Null when Rearm dropped the proceed while the request was still running; the page then stays
    // although the answer was good.
    if (held) held->Proceed();
  }

 private:
  // A cancelled page tells the handler to stop the request it still waits for.
  void CancelOutstanding() {
    // Discard, the dialog's destruction and the destructor can all come here for one request. The
    // first call clears it and the later ones end at this line, so the handler is told once.
    if (!m_pRequest) return;
    (new CMessage<CRequestUpdate>(std::make_shared<const CRequestUpdate>(0, std::move(m_pRequest))))->Publish();
    m_pRequest.reset();
    m_pHeld = nullptr;
    m_progress.Stop();
  }

  CFactory m_make;
  CAnswer m_answer;
  const bool m_bEveryTime;
  UI::CActionMessageWindowProgressHandler m_progress;
  // Non-null exactly while an answer is outstanding; this is the waiting state itself.
  std::shared_ptr<const CRequest> m_pRequest;
  // Not owned: the proceed to resume when the answer is good. It is taken out before use so that
  // it is resumed once.
  UI::CProceedObject* m_pHeld = nullptr;
  bool m_bDone = false;
};

std::unique_ptr<CRequestAndWait> StopTotalStationEntry() {
  return std::make_unique<CRequestAndWait>(
      [] { return std::make_shared<const CRequest>(kStopTotalStation, 0, kRequestTimeoutMs); },
      [](const std::shared_ptr<const CResponse>& response) {
        if (response->m_lStatus == eResponseDone) return true;
        Box(kStopFailureTitle, kStopFailure);
        return false;
      });
}

// The messages of a failed tilt-sensor calibration.
void HandleCalibrationFailure(const std::shared_ptr<const CResponse>& response) {
  if (response->m_lStatus == eResponseDone) return;
  if (response->m_lStatus == 2) {
    Box(kCalibrationFailureTitle, kNoSensorData);
    return;
  }
  const auto* calibration = dynamic_cast<const CCalibrateGrunoResponse*>(response.get());
  const bool pitchAbsent = !calibration || calibration->m_dPitchNullPoint == kNone;
  const bool crossAbsent = !calibration || calibration->m_dCrossSlopeNullPoint == kNone;
  if (pitchAbsent && crossAbsent)
    Box(kCalibrationFailureTitle, kTooMuchMovement);
  else if (pitchAbsent)
    Box(kBlankTitle, kPitchFailed);
  else if (crossAbsent)
    Box(kBlankTitle, kCrossSlopeFailed);
}

// Zeroes the tilt sensor with the machine level: the null points are written as soon as the
// calibration succeeds.
std::unique_ptr<CRequestAndWait> CalibrateGrunoEntry() {
  // Both references are 0.0 because the machine stands level, so the sensor's null points come out
  // relative to level. The entry keeps its success: going back and pressing Next again doesn't
  // calibrate a second time.
  return std::make_unique<CRequestAndWait>(
      [] { return std::make_shared<const CCalibrateGrunoRequest>(kTiltSensor, 0.0, 0.0, kRequestTimeoutMs); },
      [](const std::shared_ptr<const CResponse>& response) {
        const auto* calibration = dynamic_cast<const CCalibrateGrunoResponse*>(response.get());
        if (response->m_lStatus != eResponseDone || !calibration) {
          HandleCalibrationFailure(response);
          return false;
        }
        // Both null points go into one change set, so they are committed together. This happens
        // here and not in Apply, which is why they remain when the wizard is cancelled on a later
        // page.
        store::CChangeSet changes;
        GetPavingKeys().KerbGrunoPitchNullPoint.SetValue(calibration->m_dPitchNullPoint, &changes);
        GetPavingKeys().KerbGrunoCrossSlopeNullPoint.SetValue(calibration->m_dCrossSlopeNullPoint, &changes);
        changes.Commit();
        return true;
      });
}

}  // namespace

// The two reference functions are moved into the request factory and called each time a request is
// built, so a retry uses the values of that moment. An empty function stands for a reference of
// 0.0. The entry asks anew on each proceed, and a failure leaves the page in place.
std::unique_ptr<UI::CEntry> MakeMastSlopeCalibrationEntry(LONG device, int /*side*/,
                                                          std::function<double()> referencePitch,
                                                          std::function<double()> referenceCrossSlope) {
  constexpr UINT kCalibrating = 20565;
  return std::make_unique<CRequestAndWait>(
      [device, referencePitch = std::move(referencePitch), referenceCrossSlope = std::move(referenceCrossSlope)] {
        return std::make_shared<const CMastLeanCalibrationRequest>(static_cast<int>(device),
                                                                   referencePitch ? referencePitch() : 0.0,
                                                                   referenceCrossSlope ? referenceCrossSlope() : 0.0);
      },
      // The paver's sensor set averages the sensor and writes the side's offsets itself.
      [](const std::shared_ptr<const CResponse>& response) {
        if (response->m_lStatus == eResponseDone) return true;
        Box(kCalibrationFailureTitle, response->m_lStatus == 2 ? kNoSensorData : kTooMuchMovement);
        return false;
      },
      true, kCalibrating);
}

namespace {

// A good response lets the proceed go on but carries no measurements; those come in a
// CTamsoScratchpadMessage to CGetScratchpadAndWriteSettings. It fetches each time, so that a
// refused scratchpad can be followed by a new one.
std::unique_ptr<CRequestAndWait> FetchScratchpadEntry() {
  return std::make_unique<CRequestAndWait>(
      [] { return std::make_shared<const CRequest>(kFetchScratchpad, 0, kRequestTimeoutMs); },
      [](const std::shared_ptr<const CResponse>& response) {
        if (response->m_lStatus == eResponseDone) return true;
        Box(kBlankTitle, kFailedToRetrieve);
        return false;
      },
      true);
}

// Asks for the device list when its page comes up; the page goes on only once the answer shows
// the tilt sensor and the machine radio connected and the total station connected or waiting to
// start. Missing devices, or no good answer at all, close the wizard with a message.
class CCheckRequiredDevices final : public UI::CEntry, public CNonThreadedWindowMessageQueue {
 public:
  CCheckRequiredDevices() { SubscribeToMessage<CResponse>(this); }
  ~CCheckRequiredDevices() override { UnsubscribeFromMessage<CResponse>(this); }
  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    // Initialise can run again when the operator returns to the page; the list is asked for once
    // per wizard.
    if (m_bChecked || m_pRequest) return;
    m_pRequest = std::make_shared<const CRequest>(kDeviceList, 0, kRequestTimeoutMs);
    PublishRequest(m_pRequest);
  }
  void Proceed(UI::CProceedObject* proceed) override {
    if (m_bChecked) {
      proceed->Proceed();
      return;
    }
    // The answer hasn't come yet: the Next is kept and resumed from ProcessMessage, so the
    // operator needn't press it twice.
    m_pHeld = proceed;
  }

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    if (!m_pRequest || !response || response->m_dwRequestId != m_pRequest->GetId()) return;
    m_pRequest.reset();
    // Starts as missing, so a failed request, a time-out or a response of another type is treated
    // like an absent device.
    bool missing = true;
    if (response->m_lStatus != eResponseDone) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Device list request failed, result code = %d",
                         static_cast<int>(response->m_lStatus));
    } else if (auto list = std::dynamic_pointer_cast<const CDeviceInfoResponse>(response)) {
      bool tilt = false, radio = false, station = false;
      // The records can come in any order and a device without a record leaves its flag false.
      // With the sensor at 3, the radio at 3 and the station at 5 the check passes; with the
      // station at 2 it fails.
      for (const CDeviceHandlerConnectionInfo& record : list->m_records) {
        const int state = record.m_nConnectionState;
        if (record.m_nSystemDevice == kTiltSensor && state == kConnected) tilt = true;
        if (record.m_nSystemDevice == kMachineRadio && state == kConnected) radio = true;
        if (record.m_nSystemDevice == kTotalStation && (state == kConnected || state == kWaitingForStart))
          station = true;
      }
      missing = !tilt || !radio || !station;
    }
    m_bChecked = true;
    if (missing) {
      // The held proceed is dropped before the message is shown, so the wizard can't move on while
      // it is closing.
      m_pHeld = nullptr;
      ShowSetupMessage(kDevicesMissing);
      // Posted, not sent: the cancel is handled after this message handler has returned, so the
      // page isn't torn down while its entry is still running.
      if (CWnd* dialog = GetDialog()) dialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
      return;
    }
    if (UI::CProceedObject* held = std::exchange(m_pHeld, nullptr)) held->Proceed();
  }

 private:
  std::shared_ptr<const CRequest> m_pRequest;
  UI::CProceedObject* m_pHeld = nullptr;
  bool m_bChecked = false;
};

// Waits for the scratchpad the fetch brings, reduces its six daily observations and, on Finish,
// stores them. A scratchpad that cannot give them is refused and the page waits for another
// fetch.
class CGetScratchpadAndWriteSettings final : public UI::CEntry, public CNonThreadedWindowMessageQueue {
 public:
  // Keeps a reference to the fetch entry, which must live as long as this one does; both are
  // entries of the same page.
  explicit CGetScratchpadAndWriteSettings(CRequestAndWait& fetch) : m_fetch(fetch) {
    SubscribeToMessage<CTamsoScratchpadMessage>(this);
  }
  ~CGetScratchpadAndWriteSettings() override { UnsubscribeFromMessage<CTamsoScratchpadMessage>(this); }

  void Proceed(UI::CProceedObject* proceed) override {
    if (m_bUsable) {
      proceed->Proceed();
      return;
    }
    // The fetch has been answered but its scratchpad hasn't arrived. ProcessMessage resumes this
    // proceed once usable points are there.
    m_pHeld = proceed;
  }
  void Apply() override {
    // Runs on Finish. Without usable points the stored daily points keep their former values.
    if (m_bUsable) WriteDailyMeasureup(m_points);
  }

  using CWindowedMessageHandler::ProcessMessage;
  // The scratchpad may come before or after the fetch's response. If before, the fetch is still
  // waiting and the points are ready when the proceed gets here; if after, the proceed is already
  // held here and is resumed below. A scratchpad that arrives in neither state belongs to
  // something else and is ignored.
  void ProcessMessage(std::shared_ptr<const CTamsoScratchpadMessage> message) override {
    // Only the scratchpad of this page's fetch counts.
    if (!message || !GetDialog() || (!m_pHeld && !m_fetch.IsWaiting())) return;
    const CDailyMeasureup points = EvaluateDailyMeasureup(message->m_pScratchPad.get());
    if (points.m_nMessage != 0) {
      // The whole proceed is undone before the box appears: this entry and the fetch both forget
      // the proceed they hold, and the page's cycle ends. The next Next then starts over with a
      // new fetch.
      m_bUsable = false;
      m_pHeld = nullptr;
      m_fetch.Rearm();
      HoldPage(GetDialog());
      Box(kBlankTitle, points.m_nMessage);
      return;
    }
    m_points = points;
    m_bUsable = true;
    // A disagreement is a warning and doesn't hold the page: the points stay usable and are stored
    // on Finish.
    if (const UINT warning = DailyAgreementMessage(points)) Box(kBlankTitle, warning);
    if (UI::CProceedObject* held = std::exchange(m_pHeld, nullptr)) held->Proceed();
  }

 private:
  CRequestAndWait& m_fetch;
  UI::CProceedObject* m_pHeld = nullptr;
  // Meaningful only while m_bUsable is true.
  CDailyMeasureup m_points;
  bool m_bUsable = false;
};

// The mould list bound to the current mould name: it changes the setting on Finish.
class CMoldNameList final : public UI::CFreeListBoxEntry {
 public:
  CMoldNameList() : CFreeListBoxEntry(kListControl, {}, kNoItem, false, true) {}
  void Initialise(CWnd* dialog) override {
    CFreeListBoxEntry::Initialise(dialog);
    m_names = ListMoldNames(*Store());
    FillTexts(m_names, GetPavingKeys().KerbCurrentMoldName.GetValue());
  }
  bool HasChanged() override {
    const std::string selected = GetSelectedText();
    // An empty list, no selection or the mould that is already current doesn't count as a change.
    return !m_names.empty() && !selected.empty() && selected != GetPavingKeys().KerbCurrentMoldName.GetValue();
  }
  void Apply() override {
    const std::string selected = GetSelectedText();
    if (!selected.empty()) GetPavingKeys().KerbCurrentMoldName.SetValue(selected, nullptr);
  }

 private:
  std::vector<std::string> m_names;
};

// The report, again for every solution while the dialog is open.
class CReportMeasureupQualityEntry final : public UI::CEntry, public CNonThreadedWindowMessageQueue {
 public:
  CReportMeasureupQualityEntry() { SubscribeToMessage<CCalibrationMeasureupSolution>(this); }
  ~CReportMeasureupQualityEntry() override { UnsubscribeFromMessage<CCalibrationMeasureupSolution>(this); }
  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    // Until the first solution arrives the report shows the mould name, the insufficient quality
    // and no sideshift.
    ShowReport(nullptr);
  }
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCalibrationMeasureupSolution> solution) override {
    // The subscription lasts longer than the dialog window, so a solution can arrive when there is
    // no control to write to.
    if (GetDialog()) ShowReport(solution.get());
  }

 private:
  void ShowReport(const CCalibrationMeasureupSolution* solution) {
    if (CWnd* dialog = GetDialog()) dialog->SetDlgItemText(kReportControl, MeasureupReportText(solution).c_str());
  }
};

// The title font, and the forward key's picture in the "Press ... to continue" line.
void AddTitle(UI::CWizardPage& page, bool forwardLine = true) {
  page.AddEntry(std::make_unique<UI::CSetControlFont>(kTitleControl, kTitleFont));
  // The line is left out on the finished page, where no further page follows.
  if (forwardLine) page.AddEntry(std::make_unique<UI::CIconStatic>(kForwardLine, std::string()));
}

// Builds and runs the wizard; true when it was finished.
bool RunCalibrationWizard() {
  // With a single mould there is nothing to choose: the mould page is left out and the wizard
  // starts on the tilt page.
  const bool askMold = ListMoldNames(*Store()).size() >= 2;
  // The pages are chained by address, so they have to stay in scope until RunWizard returns.
  CMeasureupPage moldPage(kMoldPageDialog), tiltPage(kTiltPageDialog), measurePage(kMeasurePageDialog),
      finishedPage(kFinishedPageDialog);
  if (askMold) {
    moldPage.AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(248)));
    moldPage.AddEntry(std::make_unique<UI::CSetControlText>(kTitleControl, static_cast<UINT>(248), kTitleFont));
    moldPage.AddEntry(std::make_unique<UI::CSetControlText>(kListText, static_cast<UINT>(250)));
    moldPage.AddEntry(std::make_unique<CMoldNameList>());
  }
  tiltPage.AddEntry(std::make_unique<::setup::CPictureEntry>(kPictureControl, kMachineBitmap));
  AddTitle(tiltPage);
  tiltPage.AddEntry(CalibrateGrunoEntry());
  UI::CWizardPage& first = askMold ? static_cast<UI::CWizardPage&>(moldPage) : tiltPage;
  // The device check and the stop go on whichever page comes first. With one mould they follow the
  // calibration on the tilt page, giving the requests list, calibrate, stop; with two moulds the
  // stop runs on the mould page, before the calibration.
  first.AddEntry(std::make_unique<CCheckRequiredDevices>());
  first.AddEntry(StopTotalStationEntry());

  AddTitle(measurePage);
  auto fetch = FetchScratchpadEntry();
  // Takes the reference before the pointer is moved into the page. Moving a unique_ptr doesn't
  // move the object, so the reference stays valid.
  auto write = std::make_unique<CGetScratchpadAndWriteSettings>(*fetch);
  // The fetch must come before the writing entry: a proceed reaches them in this order, and the
  // second would otherwise hold it before a request had gone out.
  measurePage.AddEntry(std::move(fetch));
  measurePage.AddEntry(std::move(write));
  AddTitle(finishedPage, false);

  if (askMold) first.AppendPage(&tiltPage);
  first.AppendPage(&measurePage);
  first.AppendPage(&finishedPage);
  return first.RunWizard() == UI::CWizardPage::eWizardFinished;
}

class CRemeasureSoftkeyEntry final : public UI::CSoftkeyEntry {
 public:
  CRemeasureSoftkeyEntry() : CSoftkeyEntry(Text(kCalibrate), 0, 0) {}
  void Pressed(CWnd& /*dialog*/) override {
    CPavingKeys& k = GetPavingKeys();
    if (!k.KerbInstallationRetrieved.Get()) {
      Box(417, 418);
      return;
    }
    if (ListMoldNames(*Store()).empty()) {
      Box(195, 197);
      return;
    }
    const C3DCoord body = k.KerbInstallationBodyPoint.GetValue();
    // Exactly (0, 0, 0) stands for a body point that was never measured. The comparison has no
    // tolerance, so a point at z = 1e-9 opens the wizard.
    if (body.x == 0 && body.y == 0 && body.z == 0) {
      Box(407, 408);
      return;
    }
    // A cancelled wizard announces nothing, even if its tilt null points have already been
    // written.
    if (RunCalibrationWizard()) PublishConfigurationChange(1, 0);
  }
};

class CCalibrationMeasureupDialog final : public UI::CStandaloneDialog {
 public:
  CCalibrationMeasureupDialog() : CStandaloneDialog(kReportDialog) {
    AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(70)));
    AddEntry(std::make_unique<UI::CSetControlFont>(kTitleControl, kTitleFont));
    AddEntry(std::make_unique<UI::CSetControlFont>(kReportControl, kReportFont));
    AddEntry(std::make_unique<CReportMeasureupQualityEntry>());
    AddSoftkey(std::make_unique<CRemeasureSoftkeyEntry>());
  }
};

}  // namespace

std::string MeasureupReportText(const CCalibrationMeasureupSolution* solution) {
  CPavingKeys& k = GetPavingKeys();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(static_cast<int>(k.UnitsDistance.GetValue()), false, &units);
  // Without a solution the three values stay absent, which leads to the insufficient quality and
  // the not-available text below.
  double toInstallation = kNone, toMold = kNone, sideshift = kNone;
  if (solution) {
    toInstallation = solution->m_dInstallationFitError;
    toMold = solution->m_dMoldFitError;
    sideshift = solution->m_dSideshift;
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                       "Measureup quality : Calib to Install: %.15lg, Calib to Mold: %.15lg, Sideshift: %.15lg",
                       toInstallation, toMold, sideshift);
  }
  const double tolerance = k.KerbMeasureupQualityTolerance.GetValue();
  bool good = false;
  // Both fit errors must be strictly below the tolerance: at 0.005, an error of 0.005 is
  // insufficient. Good errors alone don't suffice either; the stored daily points must also agree
  // with the installation and the current mould.
  if (solution && tolerance > toInstallation && tolerance > toMold) {
    good = CheckMeasureupAgreement(k.KerbDailyMachineRearTargetStrikePointShifted.GetValue(),
                                   k.KerbDailyMachineFrontTargetStrikePoint.GetValue(),
                                   k.KerbDailyMachineBodyPoint.GetValue()) &&
           CheckMoldAgreement(k.KerbDailyMoldPoint1.GetValue(), k.KerbDailyMoldPoint2.GetValue(),
                              k.KerbDailyMoldPoint3.GetValue());
  }
  std::string sideshiftText = Text(kNotAvailable);
  // Tested before scaling, since the absent mark would no longer compare equal afterwards. With
  // feet as the unit, 0.3048 becomes "1.000" followed by the unit's label.
  if (sideshift != kNone) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3lf", sideshift * units.m_dFactor);
    sideshiftText = text + units.m_strLabel;
  }
  std::string report = Text(kReport);
  report = Replace(report, "%1", k.KerbCurrentMoldName.GetValue());
  report = Replace(report, "%2", Text(good ? kQualityOk : kQualityInsufficient));
  return Replace(report, "%3", sideshiftText);
}

CDailyMeasureup EvaluateDailyMeasureup(const CScratchPad* scratchPad) {
  CDailyMeasureup outcome;
  const CScratchpadRecords records = FindScratchpadRecords(scratchPad);
  // Both records are required: the environmental one for the correction and the daily one for the
  // observations. A null scratchpad is refused here too.
  if (!records.m_pEnvironmental || !records.m_pDaily) {
    Log(eTraceError, "Scratchpad didn't contain any calibration measurements or measureup calibration data!");
    outcome.m_nMessage = kFailedToRetrieve;
    return outcome;
  }
  const auto& observations = records.m_pDaily->m_observations;
  // Fewer than six can't fill the points; observations beyond the sixth are ignored.
  if (observations.size() < kDailyObservations) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError,
                       "Scratchpad daily measure-up holds %u observations, %u are needed",
                       static_cast<unsigned>(observations.size()), static_cast<unsigned>(kDailyObservations));
    outcome.m_nMessage = kFailedToRetrieve;
    return outcome;
  }
  // The record's scale factor is not applied: the scale stays 1, the orientation 0.
  CInstrumentCorrections corrections;
  // The ppm correction is what this record contributes: 100 ppm turns a measured 1 m into 1.0001
  // m.
  corrections.SetFrom(records.m_pEnvironmental->m_dPpm, kNone);
  corrections.m_dScale = 1.0;
  corrections.m_dOrientation = 0.0;
  C3DCoord* const slots[] = {&outcome.m_mold[0], &outcome.m_mold[1], &outcome.m_mold[2],
                             &outcome.m_body,    &outcome.m_front,   &outcome.m_rear};
  // Runs parallel to slots: entry i names the observation that fills slot i, so the two arrays
  // must be changed together. Observation 3 fills mould point 1, observation 1 the body,
  // observation 0 the front and observation 2 the rear. A shot 4 m due south as observation 3
  // gives mould point 1 = (0, -4, 0).
  const size_t order[] = {3, 4, 5, 1, 0, 2};
  for (size_t i = 0; i < kDailyObservations; ++i) {
    // One bad observation, such as an angle of a full turn, refuses the whole scratchpad. The
    // slots before it are already filled by then, so callers must look at m_nMessage before they
    // use the points.
    if (!ReduceObservation(observations[order[i]], corrections, slots[i])) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Scratchpad observation %u is not usable",
                         static_cast<unsigned>(order[i]));
      outcome.m_nMessage = kFailedToRetrieve;
      return outcome;
    }
  }
  return outcome;
}

bool CheckMoldAgreement(const C3DCoord& p1, const C3DCoord& p2, const C3DCoord& p3) {
  CPavingKeys& k = GetPavingKeys();
  const std::string name = k.KerbCurrentMoldName.GetValue();
  // Without a name there is no mould to read, so this is tested before the CMold is made.
  if (name.empty() || !Store()) return false;
  CMold mold(name);
  mold.Initialise(*Store());
  const C3DCoord m1 = mold.Point1.GetValue(), m2 = mold.Point2.GetValue(), m3 = mold.Point3.GetValue();
  const double tolerance = k.KerbMeasureupQualityTolerance.GetValue();
  // Comparing side lengths makes the check independent of where the instrument stood: (5,5,5),
  // (6,5,5), (5,6,5) matches a mould of (0,0,0), (1,0,0), (0,1,0), as both have sides 1, 1.414 and
  // 1. At a tolerance of 0.005, a first side of 1.004 passes and one of 1.0051 fails.
  return std::fabs(Distance(p1, p2) - Distance(m1, m2)) < tolerance &&
         std::fabs(Distance(p2, p3) - Distance(m2, m3)) < tolerance &&
         std::fabs(Distance(p3, p1) - Distance(m3, m1)) < tolerance;
}

UINT DailyAgreementMessage(const CDailyMeasureup& points) {
  // Both checks run before either result is judged, so that a double failure gets its own message
  // instead of naming just the first.
  const bool mold = CheckMoldAgreement(points.m_mold[0], points.m_mold[1], points.m_mold[2]);
  const bool installation = CheckMeasureupAgreement(points.m_rear, points.m_front, points.m_body);
  if (mold && installation) return 0;
  if (installation) {
    Log(eTraceWarning, "Calibration measure up doesn't match mold measure up");
    return kMoldMismatch;
  }
  if (mold) {
    Log(eTraceWarning, "Calibration measure up doesn't match installation measure up");
    return kInstallationMismatch;
  }
  Log(eTraceWarning, "Calibration measure up doesn't match either installation or mold measure up");
  return kMatchesNeither;
}

bool RunDailyMeasureupCheck() {
  CPavingKeys& k = GetPavingKeys();
  CDailyMeasureup points;
  // Reads back the keys that WriteDailyMeasureup sets, with the same assignment of points to keys;
  // a change to one has to be made in the other.
  points.m_mold[0] = k.KerbDailyMoldPoint1.GetValue();
  points.m_mold[1] = k.KerbDailyMoldPoint2.GetValue();
  points.m_mold[2] = k.KerbDailyMoldPoint3.GetValue();
  points.m_body = k.KerbDailyMachineBodyPoint.GetValue();
  points.m_front = k.KerbDailyMachineFrontTargetStrikePoint.GetValue();
  points.m_rear = k.KerbDailyMachineRearTargetStrikePointShifted.GetValue();
  const UINT message = DailyAgreementMessage(points);
  if (message != 0) Box(kBlankTitle, message);
  return message == 0;
}

void WriteDailyMeasureup(const CDailyMeasureup& points) {
  CPavingKeys& k = GetPavingKeys();
  // The six points belong to one measurement. One change set commits them together, so a mix of
  // old and new points isn't stored.
  store::CChangeSet changes;
  k.KerbDailyMachineBodyPoint.SetValue(points.m_body, &changes);
  k.KerbDailyMachineFrontTargetStrikePoint.SetValue(points.m_front, &changes);
  k.KerbDailyMachineRearTargetStrikePointShifted.SetValue(points.m_rear, &changes);
  k.KerbDailyMoldPoint1.SetValue(points.m_mold[0], &changes);
  k.KerbDailyMoldPoint2.SetValue(points.m_mold[1], &changes);
  k.KerbDailyMoldPoint3.SetValue(points.m_mold[2], &changes);
  changes.Commit();
}

int ShowCalibrationMeasureup(CWnd* /*parent*/) {
  CCalibrationMeasureupDialog dialog;
  return static_cast<int>(dialog.DoModal());
}

}  // namespace kavren::setup
