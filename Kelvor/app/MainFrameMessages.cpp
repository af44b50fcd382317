// The main window's bus messages: the message-box relay, the run-screen events that raise boxes
// and flashing messages, the configuration changes that start checks, the receiver configuration
// check of a loaded design, the blade/antenna check and the storage-card events.

#include <algorithm>
#include <cmath>

#include "Kelvor/app/MainFrame.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/ScreenSnapResult.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/DesignStorage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "ShellLib/SystemSnap.h"
#include "host/file/FileSystem.h"
#include "host/file/FindFile.h"

namespace {

constexpr UINT kTextOk = 20509;  // "Press OK to continue."
constexpr UINT kTitleWarning = 20329;
constexpr UINT kTitleConfigurationError = 20524;
constexpr UINT kTitleBlank = 20102;
constexpr UINT kTextZoneEntered = 2380;
constexpr UINT kTextLoadingCoverage = 3373;

// Kinds of tracked notification. The card-door kind is published by the storage-card handler and
// recognised again in the reply handler; the snapshot kind makes this window write its message
// report.
constexpr LONG kNotificationCardDoor = 2;
constexpr LONG kNotificationSystemSnap = 4;
constexpr DWORD kCardDoorReplyMs = 5000;
// Marks a measurement that is unknown. It is tested with >=, so anything at or above it counts as
// unknown too.
constexpr double kNoValue = 1e308;

// The run-screen events that ask for a message box (through the relay, so that a second request
// with the same identifier is dropped while the first box is open).
struct EventBoxRow {
  unsigned int m_nEvent;
  UINT m_uTitle;
  UINT m_uText;
  UINT m_uWhatToDo;
  // 0 means that the box has no identity: the relay then never treats a second request as a
  // duplicate.
  LONG m_lIdentifier;
  bool m_bReplyWanted;
  // Takes effect only for events that have a "shown" flag in HandleOwnUIEvent, so a new row with
  // true here needs a flag there.
  bool m_bOncePerRun;
  bool m_bParameterIsArgument;  // the event's parameter, in decimal, is the text's %1
};

// Events listed here are dealt with entirely by their row and never reach the switch in
// HandleOwnUIEvent. For event 110 with parameter 7, the text's %1 becomes "7".
constexpr EventBoxRow kEventBoxes[] = {
    {110, kTitleWarning, 20330, kTextOk, 0, false, false, true},
    {111, kTitleWarning, 1489, kTextOk, kEarlyRadioBoxId, false, false, false},
    {112, kTitleWarning, 3106, kTextOk, 0, false, false, false},
    {113, kTitleWarning, 3181, kTextOk, 0, false, false, false},
    {114, kTitleWarning, 1105, kTextOk, 0, false, false, false},
    {125, kTitleWarning, 121, 20351, kSkyPlotFileOldBoxId, true, false, false},
    {126, kTitleConfigurationError, 122, kTextOk, 0, false, false, false},
    {127, kTitleConfigurationError, 38, kTextOk, 0, false, false, false},
    {137, kTitleWarning, 157, kTextOk, kCardMissingBoxId, false, true, false},
    {138, kTitleWarning, 4441, kTextOk, kCardNearlyFullBoxId, false, true, false},
    {139, kTitleWarning, 2130, kTextOk, kCardFullBoxId, false, true, false},
};

// Straight-line distance in three dimensions: points 3 apart across and 4 apart in height are 5
// apart.
double Distance(const CAntennaPoint& a, const CAntennaPoint& b) {
  return std::sqrt((a.m_dAcross - b.m_dAcross) * (a.m_dAcross - b.m_dAcross) +
                   (a.m_dBack - b.m_dBack) * (a.m_dBack - b.m_dBack) + (a.m_dUp - b.m_dUp) * (a.m_dUp - b.m_dUp));
}

template <class T>
void Publish(T value) {
  (new CMessage<T>(std::shared_ptr<const T>(MakePooled<T>(std::move(value)))))->Publish();
}

}  // namespace

// Compares the antenna separation expected from the blade settings with the measured one. It reads
// nothing but its arguments, so the caller decides when to ask again after an undecided result.
CAntennaCheckResult EvaluateBladeAntennaCheck(const CBladeAntennaSettings& s, double measured, double deviation) {
  const double w = s.m_dBladeWidth;
  const CAntennaPoint left{s.m_dLeftIn, s.m_dLeftBack, s.m_dLeftUp};
  // Positions across are counted from the left end of the blade, while the right and centre
  // settings are counted inwards from the right end, hence the subtraction. With a width of 4 and
  // both outer antennas 0.5 in, they sit at 0.5 and 3.5 and are 3 apart.
  const CAntennaPoint right{w - s.m_dRightIn, s.m_dRightBack, s.m_dRightUp};
  const CAntennaPoint centre{w - s.m_dCentreIn, s.m_dCentreBack, s.m_dCentreUp};
  CAntennaCheckResult result;
  // The mounting location selects the pair of antennas: 6 is left and centre, 7 is centre and
  // right, and any other value the outer two.
  if (s.m_nMastMountingLocation == 6)
    result.m_dCalculated = Distance(left, centre);
  else if (s.m_nMastMountingLocation == 7)
    result.m_dCalculated = Distance(centre, right);
  else
    result.m_dCalculated = Distance(left, right);
  if (deviation >= kNoValue) return result;  // undecided: try again with the next position
  const double tolerance = s.m_dBladeWidthTolerance;
  const double difference = std::fabs(measured - result.m_dCalculated);
  // With tolerance 0.05 and deviation 0.01, a difference of 0.09 or more is invalid at once. Below
  // that the tolerance is over twice the deviation, so 0.07 is invalid and 0.03 valid. With
  // deviation 0.03 the first limit is 0.17 and the tolerance is too small against the noise, so a
  // difference of 0.1 stays undecided.
  if (difference >= 4 * deviation + tolerance)
    result.m_eResult = EAntennaCheck::eInvalid;
  else if (tolerance > 2 * deviation)
    result.m_eResult = difference > tolerance ? EAntennaCheck::eInvalid : EAntennaCheck::eValid;
  return result;
}

// --- subscriptions -----------------------------------------------------------------------------

void CMainFrame::SubscribeAll() {
  // The flag makes a repeated call do nothing, so the window is not registered twice for a type. A
  // type added to this list must be given up in UnsubscribeAll as well.
  if (m_bSubscribed) return;
  m_bSubscribed = true;
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<CDeviceConfigurationChangeMessage>(this);
  SubscribeToMessage<CSetSystemType>(this);
  SubscribeToMessage<CKWOBLFeatureStatus>(this);
  SubscribeToMessage<CK7W3SoftwareID>(this);
  SubscribeToMessage<COB587FlagsMessage>(this);
  SubscribeToMessage<USBDataSync::CUSBMessage>(this);
  SubscribeToMessage<CMessageBoxDetails>(this);
  SubscribeToMessage<CGraphicalSelectionModeMessage>(this);
  SubscribeToMessage<CMachinePositionStatus>(this);
  SubscribeToMessage<COptionsChangeMessage>(this);
  SubscribeToMessage<CQM_FlashingMessageData>(this);
  SubscribeToMessage<CConfigurationChangeMessage>(this);
  SubscribeToMessage<CUIEventMessage>(this);
  SubscribeToMessage<CSystemSnapCompressionCompleteMessage>(this);
  SubscribeToMessage<CTrackedNotificationReplyMessage>(this);
  SubscribeToMessage<CTrackedNotificationMessageData>(this);
}

void CMainFrame::UnsubscribeAll() {
  // Does nothing unless SubscribeAll ran before, so it can be called more than once while the
  // window is closing.
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  UnsubscribeFromMessage<CDeviceConfigurationChangeMessage>(this);
  UnsubscribeFromMessage<CSetSystemType>(this);
  UnsubscribeFromMessage<CKWOBLFeatureStatus>(this);
  UnsubscribeFromMessage<CK7W3SoftwareID>(this);
  UnsubscribeFromMessage<COB587FlagsMessage>(this);
  UnsubscribeFromMessage<USBDataSync::CUSBMessage>(this);
  UnsubscribeFromMessage<CMessageBoxDetails>(this);
  UnsubscribeFromMessage<CGraphicalSelectionModeMessage>(this);
  UnsubscribeFromMessage<CMachinePositionStatus>(this);
  UnsubscribeFromMessage<COptionsChangeMessage>(this);
  UnsubscribeFromMessage<CQM_FlashingMessageData>(this);
  UnsubscribeFromMessage<CConfigurationChangeMessage>(this);
  UnsubscribeFromMessage<CUIEventMessage>(this);
  UnsubscribeFromMessage<CSystemSnapCompressionCompleteMessage>(this);
  UnsubscribeFromMessage<CTrackedNotificationReplyMessage>(this);
  // A notification still queued for the window would never be served once it is gone: it is
  // answered now, so that its initiator and its watcher need not wait out the time-out.
  WithdrawFromTrackedNotifications(this);
}

// --- messages passed on --------------------------------------------------------------------------

void CMainFrame::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) {
  // The monitor gets nothing in demonstration mode, but the run screen is still told. Either of
  // the two may be absent, so each has its own check.
  if (m_monitor && !m_pApp->IsDemonstrationMode()) m_monitor->OnConnectionInfo(payload);
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CDeviceConfigurationChangeMessage> payload) {
  // While the run screen is being re-created there is no display manager, and the message is then
  // dropped, not kept for later.
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CSetSystemType> payload) { m_pApp->ChangeSystemType(payload); }

void CMainFrame::ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus> payload) {
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CK7W3SoftwareID> payload) {
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const COB587FlagsMessage> payload) {
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const USBDataSync::CUSBMessage> payload) {
  // The null check must stay ahead of the host's question, which dereferences the payload.
  if (IsControlBoxType1() || !payload || !m_pApp->IsUsbDriveRemovedDuringTransfer(*payload)) return;
  ShowRelayedBox(CMessageBoxDetails{LoadResourceString(5151), LoadResourceString(5187), LoadResourceString(kTextOk)});
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CGraphicalSelectionModeMessage> payload) {
  if (!payload || !m_pMessageWindow) return;
  // Any event other than 0 hides the message window; 0 brings it back, unless a zone message, the
  // delay or the suppression still holds it.
  if (static_cast<int>(payload->m_Event) != 0)
    m_pMessageWindow->Show(false);
  else
    ShowMessageWindowIfAllowed(true);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) {
  // Each high-accuracy status tries the check again until RunAntennaCheck sets the done flag, so a
  // try that had no usable separation is repeated with a later status.
  if (payload && !m_bAntennaCheckDone && m_pApp->IsHighAccuracy(*payload)) RunAntennaCheck();
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const COptionsChangeMessage> payload) {
  if (!payload || static_cast<int>(payload->m_Event) != 0) return;
  m_pApp->OnOptionsChange(0);
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CSystemSnapCompressionCompleteMessage> payload) {
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
  m_pApp->UpdateDialogsAfterSnapCompression();
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) {
  // This ends the box that the storage-card handler is waiting in. A reply with any other status
  // leaves the box open.
  if (payload && payload->m_lKind == kNotificationCardDoor &&
      payload->m_lStatus == CTrackedNotificationReplyMessage::kAllReplied && IsControlBoxType1())
    m_pApp->CloseCardDoorBox();
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (!payload) return;
  if (payload->GetKind() == kNotificationSystemSnap) {
    CFileCE file(4096);
    // The snapshot's staging folder, which is compressed once every module has replied.
    const std::string path = std::string(SystemSnap::kSystemSnapFolder) + "\\Messages.txt";
    // modeCreate empties a file left by an earlier snapshot, so the report holds the current
    // counters alone.
    if (file.OpenFile(path.c_str(), CFileCE::modeCreate | CFileCE::modeWrite)) {
      const std::string report = m_pApp->GetMessageCounterReport();
      file.Write(report.data(), static_cast<UINT>(report.size()));
      if (!file.Close())
        WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Could not write \"%s\"", path.c_str());
    }
  }
  // The reply comes after the report is written, because the folder is compressed once everyone
  // has replied. It is also sent for other kinds and when the file could not be written, so that
  // the initiator does not wait out its time-out.
  payload->Reply(this);
}

// --- the message-box relay ---------------------------------------------------------------------

int CMainFrame::ShowRelayedBox(const CMessageBoxDetails& details) {
  // The call returns when the box is closed, and the main window may be destroyed in the meantime.
  // A caller that uses members afterwards must copy m_pAlive first and test it.
  if (details.m_bStorageCardBox)
    return m_pApp->ShowStorageCardMessageBox(details.m_strTitle, details.m_strText, details.m_strWhatToDo);
  return ShowMessageBoxStrings(details.m_strTitle, details.m_strText, details.m_strWhatToDo);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CMessageBoxDetails> payload) {
  if (!payload || payload->m_bIsReply) return;  // answers are for the requesters
  // The beep comes before the duplicate and shutdown checks, so a request that shows no box is
  // still heard.
  m_pApp->PlayBeep(4);
  const LONG id = payload->m_lIdentifier;
  // A request whose box is already open ends here: the operator sees one box, and the second
  // requester gets no answer of its own.
  if (id != 0 && std::find(m_openBoxIds.begin(), m_openBoxIds.end(), id) != m_openBoxIds.end()) return;
  // During the shutdown no box is shown, so there is no answer to give: the requester hears
  // nothing rather than a button the operator never pressed.
  if (m_pApp->IsShutdownInProgress()) return;
  // Entered before the box opens, since messages keep arriving while it is up and a repeated
  // request must find the identifier.
  if (id != 0) m_openBoxIds.push_back(id);

  // The local copy keeps the flag itself in existence after the window is gone, so it can be
  // tested without touching a member.
  const std::shared_ptr<bool> alive = m_pAlive;
  const int result = ShowRelayedBox(*payload);
  if (!*alive) return;

  // A box that could not be made (result 0 or below), or one ended by the shutdown, was not
  // answered by the operator.
  if (payload->m_bReplyWanted && result > 0 && !m_pApp->IsShutdownInProgress()) {
    // The answer is the request with the result filled in. It comes back to this handler over the
    // bus, and m_bIsReply is what stops it from opening another box.
    CMessageBoxDetails answer = *payload;
    answer.m_bIsReply = true;
    answer.m_lResult = result;
    Publish(std::move(answer));
  }
  // The duplicate check lets an identifier in just once, so the search finds the entry made by
  // this call. It searches instead of removing the last entry because boxes need not close in the
  // order they opened.
  if (id != 0) m_openBoxIds.erase(std::find(m_openBoxIds.begin(), m_openBoxIds.end(), id));
  // These follow-ups run whatever button was pressed, and also when no answer was published.
  if (id == CMessageBoxDetails::kShutdownBoxId) {
    m_pApp->StartShutdown(false);
  } else if (id == CMessageBoxDetails::kDesignUnloadBoxId) {
    m_pApp->NotifySettingsChanged(1);
    m_pApp->DeselectDesign(1);
  }
}

// --- flashing messages and the message windows ---------------------------------------------------

void CMainFrame::ShowMessageWindowIfAllowed(bool alsoCheckZone) {
  if (!m_pMessageWindow) return;
  // The delay timer and the suppression always hold the window back. The zone message does so only
  // on request, and the end of a zone asks without it, having just cleared the flag.
  if (m_messageDelayTimer.IsRunning() || m_bMessagesSuppressed || (alsoCheckZone && m_bZoneMessage)) return;
  m_pMessageWindow->Show(true);
}

void CMainFrame::ShowZoneMessage() {
  // The zone text takes the place of the ordinary messages, so their window is hidden first, even
  // if there is no zone window to show.
  if (m_pMessageWindow) m_pMessageWindow->Show(false);
  if (!m_pZoneWindow) return;
  m_pZoneWindow->SetText(LoadResourceString(kTextZoneEntered));
  m_pZoneWindow->Show(true);
}

void CMainFrame::ProcessMessage(std::shared_ptr<const CQM_FlashingMessageData> payload) {
  if (!payload || !m_pMessageWindow) return;
  const UINT id = m_pApp->GetFlashingMessageId(*payload);
  if (id != 0) {
    // SetMessageFromId stands first in the condition, so the message is set whether or not a beep
    // follows. The beep also needs the window switched on and the main window active.
    if (!m_pMessageWindow->SetMessageFromId(id, m_pApp->GetFlashingMessageText(*payload)) &&
        m_pMessageWindow->IsSwitchedOn() && IsActiveWindow())
      m_pApp->PlayBeep(4);
  } else {
    // Read before the message is cleared, so that the ending beep sounds only if something was
    // switched on until now.
    const bool wasOn = m_pMessageWindow->IsSwitchedOn();
    m_pMessageWindow->ClearMessage();
    if (wasOn && IsActiveWindow()) m_pApp->PlayBeep(5);
  }
}

// --- window stack and pending dialogs ----------------------------------------------------------

void CMainFrame::OnWindowStackChanged(int kind) {
  // Kinds 1, 3 and 6 can change which window is on top; 3 and 6 also give waiting dialogs their
  // chance.
  if (kind != 1 && kind != 3 && kind != 6) return;
  if (kind == 3 || kind == 6) {
    const std::shared_ptr<bool> alive = m_pAlive;
    ShowPendingDialogs();
    if (!*alive) return;
  }
  // Asked after the dialogs have run, because they change the stack themselves.
  const bool onTop = m_pApp->IsApplicationWindowOnTop();
  // The event goes out only when the state changes: 65 on coming to the top, 66 on leaving it.
  // Repeated notices of the same state stay silent.
  if (onTop == m_bRunScreenOnTop) return;
  m_bRunScreenOnTop = onTop;
  PublishUIEvent(onTop ? 65 : 66);
}

void CMainFrame::ShowPendingDialogs() {
  if (m_pApp->IsShutdownInProgress() || !m_pApp->IsApplicationWindowOnTop()) return;
  const std::shared_ptr<bool> alive = m_pAlive;
  if (m_bDirectionDialogPending && m_bDirectionDialogEnabled) {
    // Cleared before the dialog opens. The dialog changes the window stack, which can lead back
    // into this method, and a flag still set would open it a second time.
    m_bDirectionDialogPending = false;
    m_pApp->RunDirectionSelectionDialog();
    if (!*alive) return;
  }
  if (m_bZB655DialogPending) {
    // The request is used up even if the machine is neither dozer nor grader, so it does not come
    // back at the next change of the stack.
    m_bZB655DialogPending = false;
    if (m_pApp->GetMachineFacts().m_bIsDozerOrGrader) m_pApp->RunSonicTracerConnectionsDialog();
  }
}

// --- run-screen events -------------------------------------------------------------------------

void CMainFrame::ProcessMessage(std::shared_ptr<const CUIEventMessage> payload) {
  if (!payload) return;
  const auto event = static_cast<unsigned int>(payload->m_Event);
  const unsigned int parameter = payload->m_Param;
  if (event == 10) {
    // The configuration-menu key: toggles the menu and goes no further.
    if (m_pApp->ConfigMenuExists())
      m_pApp->CancelConfigMenu();
    else
      m_pApp->RunConfigMenu();
    return;
  }
  // The window's own handling comes first and may show boxes, during which the window can be
  // destroyed. The host, the run screen and the monitor hear of the event only if it survives.
  const std::shared_ptr<bool> alive = m_pAlive;
  HandleOwnUIEvent(event, parameter);
  if (!*alive) return;
  m_pApp->OnSimpleUIEvent(event, parameter);
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
  if (m_monitor && !m_pApp->IsDemonstrationMode()) m_monitor->OnSimpleUIEvent(event, parameter);
}

// The office's snapshot request: the screen as a GIF in the data root, and the result for the
// office link, which sends the file.
void CMainFrame::SaveSnapshotForOffice() {
  using SystemSnap::CScreenSnapResult;
  const std::string folder = GetRootFolder();
  const DWORD attributes = GetFileAttributes(folder.c_str());
  std::string path;
  // The invalid value must be tested first: it has all bits set, so the directory test alone would
  // take a missing folder for a folder. A missing snapshot saver is reported as a failed write,
  // and a result is published in every case.
  const int result = attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)
                         ? CScreenSnapResult::kNoStorage
                     : m_pSnapSaver ? m_pSnapSaver->SaveOfficeSnapshot(folder, &path)
                                    : CScreenSnapResult::kWriteFailed;
  (new CMessage<CScreenSnapResult>(MakePooled<CScreenSnapResult>(result, path, "screensnap.gif")))->Publish();
}

void CMainFrame::HandleOwnUIEvent(unsigned int event, unsigned int parameter) {
  for (const EventBoxRow& row : kEventBoxes) {
    if (row.m_nEvent != event) continue;
    // Three rows share the once-per-run rule and each has its own flag. The flag is set before the
    // box opens, so a second event during the box is dropped too.
    bool* shown = event == 137 ? &m_bCardPromptShown : event == 138 ? &m_bCardNearlyFullShown
                                                     : event == 139 ? &m_bCardFullShown : nullptr;
    if (row.m_bOncePerRun && shown) {
      if (*shown) return;
      *shown = true;
    }
    // Kept in a named string because the call below takes a pointer into it, which has to stay
    // valid until the box is done.
    const std::string argument = std::to_string(parameter);
    ShowFormattedMessageBox(row.m_uTitle, row.m_uText, row.m_uWhatToDo, row.m_lIdentifier,
                            row.m_bParameterIsArgument ? argument.c_str() : nullptr, nullptr, false,
                            row.m_bReplyWanted);
    return;
  }
  switch (event) {
    case 16:
      // Asks for a new antenna check. It runs at once if the latest status is of high accuracy;
      // otherwise the cleared flag lets a later status start it.
      m_bAntennaCheckDone = false;
      if (m_pApp->IsLatestPositionStatusHighAccuracy()) RunAntennaCheck();
      break;
    case 17:
    case 18:
      m_bDirectionDialogPending = false;
      break;
    case 19:
      // The request is remembered first and then tried. If another window is on top or the dialog
      // is disabled, it stays pending for a later stack change or for event 21.
      m_bDirectionDialogPending = true;
      ShowPendingDialogs();
      break;
    case 20:
      m_bDirectionDialogEnabled = false;
      break;
    case 21:
      m_bDirectionDialogEnabled = true;
      ShowPendingDialogs();
      break;
    case 58:
    case 60:
      if (m_bZoneMessage) ShowZoneMessage();
      break;
    case 63:
      // Only the first event of a zone shows the text; repeats change nothing until 59 or 64 with
      // parameter 0 has ended the zone.
      if (!m_bZoneMessage) {
        m_bZoneMessage = true;
        ShowZoneMessage();
      }
      break;
    case 59:
    case 64:
      // Any other parameter leaves the zone message in place.
      if (parameter == 0) {
        m_bZoneMessage = false;
        if (m_pZoneWindow) m_pZoneWindow->Show(false);
        ShowMessageWindowIfAllowed(false);
      }
      break;
    case 62:
      HandleDesignLoadError(parameter);
      break;
    case 78:
      if (m_monitor) m_monitor->StepSuppressCount(parameter != 0);
      break;
    case 81:
      // The loading text replaces the ordinary messages until event 83 hides it again and lets
      // them back, if nothing else holds them.
      if (m_pMessageWindow) m_pMessageWindow->Show(false);
      if (m_pProgressWindow) {
        m_pProgressWindow->SetText(LoadResourceString(kTextLoadingCoverage));
        m_pProgressWindow->Show(true);
      }
      break;
    case 83:
      if (m_pProgressWindow) m_pProgressWindow->Show(false);
      ShowMessageWindowIfAllowed(true);
      break;
    case 100: SaveSnapshotForOffice(); break;
    case 106:
      m_pApp->ResizeMessageCounterRings(parameter == 1 ? 100 : 30);
      break;
    case 142:
      // This is an assignment, so on other control box types the event also removes a request that
      // was still waiting.
      m_bZB655DialogPending = IsControlBoxType1();
      ShowPendingDialogs();
      break;
    case 160:
      m_bMessagesSuppressed = true;
      if (m_pMessageWindow) m_pMessageWindow->Show(false);
      break;
    case 161:
      m_bMessagesSuppressed = false;
      // The messages return after a delay and not at once. With a zone message active no delay is
      // started, and the end of the zone brings them back.
      if (!m_bZoneMessage) StartMessageDelay(kShortMessageDelayMs);
      break;
    default:
      break;
  }
}

void CMainFrame::HandleDesignLoadError(unsigned int parameter) {
  // The low 16 bits tell what failed to load and the high 16 bits why. 0x00050001 is kind 1 with
  // reason 5, out of memory, and so shows text 1626.
  const unsigned int kind = parameter & 0xFFFF;
  const bool outOfMemory = (parameter >> 16) == 5;
  const std::shared_ptr<bool> alive = m_pAlive;
  auto show = [this](UINT title, UINT text, UINT whatToDo) {
    ShowRelayedBox(CMessageBoxDetails{LoadResourceString(title), LoadResourceString(text), LoadResourceString(whatToDo)});
  };
  bool unload = false;
  // Kind 0 always unloads the design, kind 1 only with navigation model 7, and kind 2 just
  // reports. Any other kind shows no box and changes nothing.
  if (kind == 0) {
    show(outOfMemory ? 1618 : 20060, outOfMemory ? 1619 : 2348, 2349);
    unload = true;
  } else if (kind == 1) {
    show(1996, outOfMemory ? 1626 : 1625, kTextOk);
    unload = m_pApp->GetNavigationModel() == 7;
  } else if (kind == 2) {
    show(1995, outOfMemory ? 1624 : 1623, kTextOk);
  }
  if (!*alive || !unload) return;
  m_pApp->NotifySettingsChanged(1);
  m_pApp->DeselectDesign(1);
}

// --- configuration changes ---------------------------------------------------------------------

void CMainFrame::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> payload) {
  if (!payload) return;
  const auto change = static_cast<unsigned int>(payload->m_Event);
  const unsigned int parameter = payload->m_Param;
  const std::shared_ptr<bool> alive = m_pAlive;
  if ((change == 1 || change == 11 || change == 31) && parameter == 0) m_pApp->RebuildRegistrySections();
  // Runs before the others are told of the change, and may open a box and deselect the design, so
  // the window's existence is checked again below.
  if (change == 6 && parameter == 0) CheckReceiverConfiguration();
  if (!*alive) return;
  if (change == 18 || change == 46) StartMessageDelay(kShortMessageDelayMs);
  m_pApp->OnConfigurationChange(payload);
  if (m_pDisplayManager) m_pDisplayManager->ProcessMessage(payload);
  if (m_monitor && !m_pApp->IsDemonstrationMode()) m_monitor->OnConfigurationChange(change, parameter);
}

void CMainFrame::CheckReceiverConfiguration() {
  if (m_pApp->GetNavigationModel() == 0) return;
  // The design folders sit in the design storage, as the design list finds them.
  const std::string folder = GetDesignStorageFolder() + "\\" + m_pApp->GetDesignFolderName();
  std::vector<std::string> files;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((folder + "\\*.cfg").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // A folder whose name ends in .cfg also matches the pattern and must not be counted as a
      // configuration file.
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(data.cFileName);
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  if (files.empty()) return;
  // With two or more files there is no telling which one applies, so none is read: the operator is
  // told and the design is deselected.
  if (files.size() > 1) {
    const std::shared_ptr<bool> alive = m_pAlive;
    ShowRelayedBox(CMessageBoxDetails{LoadResourceString(kTitleBlank), LoadResourceString(2837), LoadResourceString(2838)});
    if (!*alive) return;
    m_pApp->NotifySettingsChanged(1);
    m_pApp->DeselectDesign(1);
    return;
  }
  const std::string path = folder + "\\" + files.front();
  std::vector<CReceiverConfigRecord> records;
  if (!m_pApp->ReadReceiverConfigFile(path, &records)) return;
  std::vector<CReceiverConfigRecord> coordinateSystems;
  // Keeps the records whose first element is 15, in the order of the file. First elements 3, 15,
  // 7, 15 leave two records.
  std::copy_if(records.begin(), records.end(), std::back_inserter(coordinateSystems),
               [](const CReceiverConfigRecord& record) { return record[0] == 15; });
  if (coordinateSystems.empty()) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "No Coordinate System defined in receiver configuration file %s", path.c_str());
    return;
  }
  // Equal means the same records in the same order. Nothing is stored or announced then, so
  // loading the same design again does not disturb the receiver settings.
  if (coordinateSystems == m_pApp->GetStoredCoordinateSystemRecords()) return;
  // Stored before the change is announced, so that whoever reacts to it finds the new records.
  m_pApp->StoreCoordinateSystemRecords(coordinateSystems);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "App file \"%s\" CSIB records written to registry...",
                     path.c_str());
  m_pApp->PublishReceiverSettingsChanged();
}

// --- the blade/antenna check -------------------------------------------------------------------

void CMainFrame::RunAntennaCheck() {
  double measured = kNoValue;
  double deviation = kNoValue;
  // Without a recent separation, or with another window active, the done flag stays clear and a
  // later status tries again.
  if (!m_pApp->GetRecentHighAccuracySeparation(kPositionMaxAgeMs, &measured, &deviation) || !IsActiveWindow()) return;
  // Set before the machine is looked at, so a machine without two antennas, or with invalid
  // settings, is dealt with once and not at each status. It also keeps statuses arriving during
  // the box from starting a second check.
  m_bAntennaCheckDone = true;
  const CMainFrameMachineFacts facts = m_pApp->GetMachineFacts();
  if (facts.m_bIsExcavatorFamily2 || !facts.m_bIsDualGNSS) return;
  CBladeAntennaSettings settings;
  if (!m_pApp->GetBladeAntennaSettings(facts.m_bIsGraderWithMasts, &settings)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Invalid grader bolt hole settings");
    return;
  }
  const CAntennaCheckResult result = EvaluateBladeAntennaCheck(settings, measured, deviation);
  if (result.m_eResult == EAntennaCheck::eUndecided) {
    // Gives the check back to the next high-accuracy status, whose deviation may be small enough
    // to decide.
    m_bAntennaCheckDone = false;
    return;
  }
  const bool invalid = result.m_eResult == EAntennaCheck::eInvalid;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                     "%s blade/antenna configuration detected - Config blade width(m): %.10lg - Calculated antenna "
                     "separation(m): %.10lg - Measured antenna separation(m): %.10lg",
                     invalid ? "Invalid" : "Valid", settings.m_dBladeWidth, result.m_dCalculated, measured);
  if (!invalid) return;
  m_pApp->PlayBeep(4);
  ShowRelayedBox(CMessageBoxDetails{LoadResourceString(kTitleBlank), m_pApp->LoadBrandedString(1391),
                                    LoadResourceString(1392)});
}

// --- storage-card events -----------------------------------------------------------------------

void CMainFrame::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  if (!payload) return;
  const LONG event = m_pApp->GetStorageEventCode(*payload);
  const bool doorOpened = event == 3 || event == 4;
  const std::shared_ptr<bool> alive = m_pAlive;
  if (IsControlBoxType1() && doorOpened) {
    // A second door event while the box is up opens no other box and sends no other notification,
    // but still goes on to the design part below.
    if (!m_bCardDoorBoxOpen) {
      // Every module closes its files; the box closes once all of them have said so.
      PublishTrackedNotification(kNotificationCardDoor, 0, kCardDoorReplyMs);
      // Set before the box is run, because the call does not return until the box closes and
      // further events arrive meanwhile.
      m_bCardDoorBoxOpen = true;
      m_pApp->RunCardDoorBox();
      if (!*alive) return;
      m_bCardDoorBoxOpen = false;
    }
    // With navigation model 6 an opened door also costs the design: the operator is told first,
    // and it is deselected once the box is closed.
    if (m_pApp->GetNavigationModel() == 6) {
      ShowRelayedBox(CMessageBoxDetails{LoadResourceString(20060), LoadResourceString(20457), LoadResourceString(kTextOk)});
      if (!*alive) return;
      m_pApp->NotifySettingsChanged(1);
      m_pApp->DeselectDesign(1);
      // The menu is redrawn after the deselection, but only if it is the top window and not in the
      // middle of something.
      if (m_pApp->IsConfigMenuTopWindow() && !m_pApp->IsConfigMenuBusy()) m_pApp->RefreshConfigMenu();
    }
  }
  // Control box type 1 gets the door handling above and never this call; on the other types event
  // 0 is the one code acted on.
  if (!IsControlBoxType1() && event == 0) m_pApp->OnStorageCardInserted();
}
