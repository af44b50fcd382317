/*
 * Leads the operator from the choice between platform and mould to a fetch of measured points,
 * which are then written to the settings. ShowMachineDimensions picks the flow by machine type; on
 * a kerb and gutter machine the first dialog holds OK for a device check and then opens the
 * platform reminder, the mould list or the new mould page. Both kinds of measurement end in
 * CDravinReminder, which publishes a request on the message bus and evaluates the scratchpad when
 * the answer comes. The mould pages share the settings store and the current mould name, which
 * they switch through SetCurrentMold.
 */
#include "Kavren/setup/MachineDimensions.h"

#include <memory>
#include <utility>
#include <vector>

#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/MachineSetupCommon.h"
#include "Kavren/setup/PaverDimensions.h"
#include "Kavren/setup/ScratchpadRetrieval.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/FreeStringEditEntry.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/framework/Request.h"
#include "devices/totalstation/TamsoScratchpadMessage.h"
#include "settings/AppSettings.h"

namespace kavren::setup {

namespace {

constexpr UINT kListDialog = 53;
constexpr int kListControl = 133;
constexpr int kListText = 302;
// These string numbers also serve as the list's item data, so what Selected() answers is compared
// with them directly.
constexpr UINT kPlatformDimensions = 215, kMoldDimensions = 187;
constexpr UINT kReminderDialog = 78;
constexpr LONG kFetchScratchpad = 22;
// The time travels inside the request. No timer runs here, so a wait ends only when a response
// arrives.
constexpr DWORD kRequestTimeoutMs = 10000;
constexpr UINT kFailedToRetrieve = 131;
constexpr UINT kRetrievedSuccessfully = 366;
constexpr UINT kStandard = 272, kWetDry = 330;

std::string Text(UINT id) { return LoadResourceStringOrEmpty(id); }

// Mould records are listed, read and removed in the same store that holds the current mould's
// name, so a name and its record stay together.
store::CAppSettings* Store() { return GetPavingKeys().KerbCurrentMoldName.GetStore(); }

// A list entry that answers the selected item's data.
class CChoiceList final : public UI::CFreeListBoxEntry {
 public:
  CChoiceList(std::vector<UINT> items, UINT preselected)
      : CFreeListBoxEntry(kListControl, std::move(items), static_cast<int>(preselected), false, true) {}
  // Starts empty for CMoldListPage, which fills in the mould names later and reads the selected
  // text instead of the data.
  CChoiceList() : CFreeListBoxEntry(kListControl, {}, kNoItem, false, true) {}
  int Selected() const { return GetSelectedData(); }
};

// Holds one flag and counts as changed exactly while it is set, so that Esc on its dialog asks
// before the changes are abandoned.
class CCancelPromptEntry final : public UI::CEntry {
 public:
  explicit CCancelPromptEntry(bool prompt) : m_bPrompt(prompt) {}
  bool HasChanged() override { return m_bPrompt; }

 private:
  bool m_bPrompt;
};

// Sends the scratchpad request and waits for its answer on the UI thread. Only a scratchpad
// that arrives after the request was sent counts: one left from an earlier fetch is not this
// fetch's.
class CScratchpadFetch final : public CNonThreadedWindowMessageQueue {
 public:
  using CDone = std::function<void(LONG status, std::shared_ptr<const CScratchPad>)>;
  explicit CScratchpadFetch(CDone done) : m_done(std::move(done)) {
    SubscribeToMessage<CResponse>(this);
    SubscribeToMessage<CTamsoScratchpadMessage>(this);
  }
  ~CScratchpadFetch() override {
    UnsubscribeFromMessage<CTamsoScratchpadMessage>(this);
    UnsubscribeFromMessage<CResponse>(this);
  }
  // The request pointer doubles as the waiting flag: Start sets it and the matching response
  // clears it.
  bool IsWaiting() const { return m_pRequest != nullptr; }
  void Start() {
    // Drops what is left of an earlier fetch, so an answer without a new scratchpad hands on null
    // and not old points.
    m_pScratchPad.reset();
    m_pRequest = std::make_shared<const CRequest>(kFetchScratchpad, 0, kRequestTimeoutMs);
    (new CMessage<CRequest>(m_pRequest))->Publish();
  }

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTamsoScratchpadMessage> message) override {
    // The scratchpad is just kept here; it is the response that ends the fetch. A second
    // scratchpad before the response replaces the first, and one that comes after it is ignored.
    if (m_pRequest && message) m_pScratchPad = message->m_pScratchPad;
  }
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    // The subscription brings responses to other requests too, such as the device list's, so the
    // id has to match.
    if (!m_pRequest || !response || response->m_dwRequestId != m_pRequest->GetId()) return;
    // Cleared before the callback runs, so the callback already finds the fetch idle and a new one
    // can be started.
    m_pRequest.reset();
    std::shared_ptr<const CScratchPad> scratchPad = std::move(m_pScratchPad);
    m_done(response->m_lStatus, std::move(scratchPad));
  }

 private:
  CDone m_done;
  std::shared_ptr<const CRequest> m_pRequest;
  std::shared_ptr<const CScratchPad> m_pScratchPad;
};

// "Dravin reminder": OK fetches the scratchpad and writes the platform's or the mould's points.
class CDravinReminder final : public UI::CStandaloneDialog {
 public:
  // An empty mould name measures the platform.
  CDravinReminder(std::string moldName, bool prompt)
      : CStandaloneDialog(kReminderDialog),
        m_strMold(std::move(moldName)),
        m_fetch([this](LONG status, std::shared_ptr<const CScratchPad> pad) { Answered(status, std::move(pad)); }),
        m_progress(Text(20358), std::string()) {
    // The platform form gets no entry, so the prompt argument has no effect there. For a mould it
    // decides whether Esc asks first.
    if (!m_strMold.empty()) AddEntry(std::make_unique<CCancelPromptEntry>(prompt));
  }
  // Does not close the dialog: it starts the fetch, and Answered closes it later. A second OK
  // during the wait is ignored, so one request at most is pending.
  void OnOK() override {
    if (m_fetch.IsWaiting() || !IsOpen()) return;
    m_progress.Start(this);
    m_fetch.Start();
  }
  void OnCancel() override {
    // A pending fetch is left to answer into nothing: its points are not written.
    CStandaloneDialog::OnCancel();
  }

 private:
  void Answered(LONG status, std::shared_ptr<const CScratchPad> pad) {
    // Stopped before anything else, so the progress display also ends when the dialog was closed
    // during the fetch.
    m_progress.Stop();
    if (!IsOpen()) return;
    // After a failure the dialog stays open, and since the fetch is idle again OK can simply be
    // pressed once more.
    if (status != eResponseDone) {
      ShowSetupMessage(kFailedToRetrieve);
      return;
    }
    // A missing scratchpad is not an early exit: the evaluation receives a null pointer, and its
    // outcome decides on the message and the writing.
    if (!pad) WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "No scratchpad arrived with the answer");
    const bool platform = m_strMold.empty();
    const CScratchpadOutcome outcome =
        platform ? EvaluatePlatform(pad.get(), GetPavingKeys().KerbHasSideshift.Get()) : EvaluateMold(pad.get());
    // Message and writing are judged separately, so an outcome may show its own message, still be
    // written and then be followed by the success message.
    if (outcome.m_nMessage != 0) ShowSetupMessage(outcome.m_nMessage);
    if (outcome.m_bWrite) {
      if (platform)
        WritePlatformPoints(outcome);
      else
        WriteMoldPoints(m_strMold, outcome);
      ShowSetupMessage(kRetrievedSuccessfully);
    }
    m_bWritten = outcome.m_bWrite;
    // The fetch was this dialog's OK: its answer ends the dialog, also the platform's, which has
    // no entry that would proceed.
    OnAllProceeded();
  }

 public:
  // Needed besides the result of DoModal: IDOK says that an answer came, but the evaluation may
  // have refused the points.
  bool WasWritten() const { return m_bWritten; }

 private:
  std::string m_strMold;
  CScratchpadFetch m_fetch;
  UI::CActionMessageWindowProgressHandler m_progress;
  bool m_bWritten = false;
};

// Asks the I/O manager for the device list when the dialog comes up and holds OK until the
// answer has shown that the machine radio and the total station are connected. Either missing
// brings "Check machine radio" and closes the dialog.
class CCheckRequiredDevices final : public UI::CEntry, public CNonThreadedWindowMessageQueue {
 public:
  static constexpr LONG kDeviceList = 66;
  static constexpr int kMachineRadio = 52, kTotalStation = 8;
  static constexpr int kConnected = 3, kWaitingForStart = 5;

  CCheckRequiredDevices() { SubscribeToMessage<CResponse>(this); }
  ~CCheckRequiredDevices() override { UnsubscribeFromMessage<CResponse>(this); }
  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    m_pRequest = std::make_shared<const CRequest>(kDeviceList, 0, kRequestTimeoutMs);
    (new CMessage<CRequest>(m_pRequest))->Publish();
  }
  // Before the check is finished the proceed object is kept instead of called, which leaves OK
  // hanging until ProcessMessage releases or drops it. The pointer is not owned.
  void Proceed(UI::CProceedObject* proceed) override {
    if (m_bChecked) {
      proceed->Proceed();
      return;
    }
    m_pHeld = proceed;
  }

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    if (!m_pRequest || !response || response->m_dwRequestId != m_pRequest->GetId()) return;
    if (response->m_lStatus != eResponseDone) return;
    m_pRequest.reset();
    // Starts as missing, so an answer that carries no device list is treated like one without the
    // devices.
    bool missing = true;
    if (auto list = std::dynamic_pointer_cast<const CDeviceInfoResponse>(response)) {
      bool radio = false, station = false;
      for (const CDeviceHandlerConnectionInfo& record : list->m_records) {
        if (record.m_nSystemDevice == kMachineRadio && record.m_nConnectionState == kConnected) radio = true;
        // The total station also counts while it waits for its start, the radio only when
        // connected. State 5 is therefore enough for device 8 but not for device 52.
        if (record.m_nSystemDevice == kTotalStation &&
            (record.m_nConnectionState == kConnected || record.m_nConnectionState == kWaitingForStart))
          station = true;
      }
      missing = !radio || !station;
    }
    m_bChecked = true;
    if (missing) {
      ShowSetupMessage(20053);
      // Posted, not called, so the dialog closes from its message loop after this handler has
      // returned and not in the middle of it.
      if (CWnd* dialog = GetDialog()) dialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
      m_pHeld = nullptr;
      return;
    }
    // The member is emptied before the call, so the held OK goes on once even if proceeding leads
    // back into this entry.
    if (UI::CProceedObject* held = std::exchange(m_pHeld, nullptr)) held->Proceed();
  }

 private:
  std::shared_ptr<const CRequest> m_pRequest;
  UI::CProceedObject* m_pHeld = nullptr;
  bool m_bChecked = false;
};

// The entry that checks the devices takes part in OK, so DoModal returns IDOK only after the check
// has passed.
class CMachineDimensionsDlg final : public UI::CStandaloneDialog {
 public:
  CMachineDimensionsDlg() : CStandaloneDialog(kListDialog) {
    AddEntry(std::make_unique<CCheckRequiredDevices>());
    auto list =
        std::make_unique<CChoiceList>(std::vector<UINT>{kPlatformDimensions, kMoldDimensions}, kPlatformDimensions);
    // The entry is handed over to the dialog in the next step; this plain pointer is kept to read
    // the selection and must not be deleted.
    m_pList = list.get();
    AddEntry(std::move(list));
    AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(20306)));
    AddEntry(std::make_unique<UI::CSetControlText>(kListText, static_cast<UINT>(246)));
  }
  void OnOK() override {
    // Read while the list still exists, because Run needs the choice after DoModal has returned.
    m_nChosen = m_pList->Selected();
    CStandaloneDialog::OnOK();
  }
  int Run() {
    const int result = static_cast<int>(DoModal());
    if (result != IDOK) return result;
    // With no mould stored there is nothing to list, so choosing 187 goes straight to the new
    // mould page; otherwise it opens the list.
    if (m_nChosen == static_cast<int>(kMoldDimensions))
      return ListMoldNames(*Store()).empty() ? RunNewMold() : RunMoldList();
    return RunPlatformReminder();
  }

 private:
  CChoiceList* m_pList = nullptr;
  int m_nChosen = CChoiceList::kNoItem;
};

// Only on the V10 model does the label carry the type. There a standard mould "A1" gives "A1 (",
// string 336, ": ", string 272 and ")", while other models show plain "A1".
std::string CurrentMoldLabel() {
  CPavingKeys& keys = GetPavingKeys();
  const std::string name = keys.KerbCurrentMoldName.GetValue();
  if (keys.KerbMachineModel.Get() != eVarnetV10) return name;
  bool wetDry = false;
  // An empty name would address the parent of all mould records, so the record is not read and the
  // type stays standard.
  if (!name.empty() && Store()) {
    CMold mold(name);
    mold.Initialise(*Store());
    wetDry = mold.IsWetDryMold.Get();
  }
  return name + " (" + Text(336) + ": " + Text(wetDry ? kWetDry : kStandard) + ")";
}

// Makes the named mould the current one. Another mould changes the machine's dimensions: the
// measure-up and the slope channel of a wet/dry mould read the working copy again on change 1.
void SetCurrentMold(const std::string& name) {
  CPavingKeys& keys = GetPavingKeys();
  // Compared before the key is written; afterwards the names would be equal and the change would
  // never be announced.
  const bool changed = keys.KerbCurrentMoldName.GetValue() != name;
  keys.KerbCurrentMoldName.SetValue(name, nullptr);
  if (changed) PublishConfigurationChange(1, 0);
}

// Removes a mould record with all its keys; nothing for an empty name, which would address the
// parent of every mould record.
void RemoveMold(const std::string& name) {
  if (name.empty() || !Store()) return;
  RemoveKeysBelow(*Store(), CMold(name).GetKeyPath());
}

class CMoldTypePage final : public UI::CStandaloneDialog {
 public:
  CMoldTypePage() : CStandaloneDialog(kListDialog) {
    AddEntry(std::make_unique<UI::CSetCaption>(static_cast<UINT>(170)));
    auto list = std::make_unique<CChoiceList>(std::vector<UINT>{kStandard, kWetDry}, kStandard);
    m_pList = list.get();
    AddEntry(std::move(list));
    // Esc asks on this page whatever is selected, since the flag is fixed to true.
    AddEntry(std::make_unique<CCancelPromptEntry>(true));
  }
  void OnOK() override {
    m_bWetDry = m_pList->Selected() != static_cast<int>(kStandard);
    CStandaloneDialog::OnOK();
  }
  bool IsWetDry() const { return m_bWetDry; }

 private:
  CChoiceList* m_pList = nullptr;
  bool m_bWetDry = false;
};

// Asks for a name, stores the record and has it measured. The record has to exist before the
// points are known, so it is taken out again when the measurement writes none.
class CNewMoldPage final : public UI::CStandaloneDialog {
 public:
  CNewMoldPage() : CStandaloneDialog(63) {
    auto edit =
        std::make_unique<UI::CFreeStringEditEntry>(147, std::string(), true, eClassSpace | eClassUpper | eClassDigits);
    m_pEdit = edit.get();
    AddEntry(std::move(edit));
  }
  void OnOK() override {
    const std::string name = m_pEdit->GetText();
    // Both name checks return without the base call, which keeps the page open for another name.
    if (name.empty()) {
      ShowSetupMessage(356);
      return;
    }
    // A name already in use must stop here: going on would overwrite that mould's type, and a
    // cancelled measurement would then remove its record.
    if (HasKeysBelow(*Store(), CMold(name).GetKeyPath())) {
      ShowSetupMessage(352);
      return;
    }
    bool wetDry = false;
    if (GetPavingKeys().KerbMachineModel.Get() == eVarnetV10) {
      CMoldTypePage type;
      // Nothing has been stored at this point, so cancelling the type page can close this page
      // without any removal.
      if (type.DoModal() != IDOK) {
        CStandaloneDialog::OnOK();
        return;
      }
      wetDry = type.IsWetDry();
    }
    CMold mold(name);
    mold.Initialise(*Store());
    // This write creates the record under the new name; every way out from here on has to leave it
    // with points or remove it.
    mold.IsWetDryMold.SetValue(wetDry ? 1 : 0, nullptr);
    CDravinReminder reminder(name, true);
    const bool measured = reminder.DoModal() == IDOK && reminder.WasWritten();
    // A mould without points is removed as a cancelled one is, so it can never become current.
    if (!measured) {
      RemoveMold(name);
    } else if (GetPavingKeys().KerbCurrentMoldName.GetValue().empty()) {
      // A new mould becomes current by itself only when no current name is set. Otherwise the
      // mould in use stays until another is picked in the list.
      SetCurrentMold(name);
    }
    CStandaloneDialog::OnOK();
  }

 private:
  UI::CFreeStringEditEntry* m_pEdit = nullptr;
};

// Shows the stored moulds; OK makes the selected one current, while the softkeys create, remeasure
// and delete without leaving the page.
class CMoldListPage final : public UI::CStandaloneDialog {
 public:
  CMoldListPage() : CStandaloneDialog(87) {
    auto list = std::make_unique<CChoiceList>();
    m_pList = list.get();
    AddEntry(std::move(list));
    AddSoftkey(std::make_unique<CCallSoftkey>(Text(189), [] { RunNewMold(); }));
    AddSoftkey(std::make_unique<CCallSoftkey>(Text(323), [this] { Remeasure(); }));
    AddSoftkey(std::make_unique<CCallSoftkey>(Text(370), [this] { Delete(); }));
  }
  void OnAfterInit() override {
    CStandaloneDialog::OnAfterInit();
    Refresh();
  }
  void SoftkeyPressed(int position) override {
    CStandaloneDialog::SoftkeyPressed(position);
    // The key's action may have added or removed a mould or switched the current one, so list and
    // label are read again, unless the page has closed meanwhile.
    if (IsOpen()) Refresh();
  }
  void OnOK() override {
    if (!IsOpen()) return;
    SetCurrentMold(m_pList->GetSelectedText());
    CStandaloneDialog::OnOK();
  }
  void Refresh() {
    const std::vector<std::string> names = ListMoldNames(*Store());
    m_pList->FillTexts(names, GetPavingKeys().KerbCurrentMoldName.GetValue());
    // After the last mould is deleted there is nothing to choose, so the page closes itself.
    if (names.empty()) {
      OnOK();
      return;
    }
    SetDlgItemText(44, CurrentMoldLabel().c_str());
  }

 private:
  class CCallSoftkey final : public UI::CSoftkeyEntry {
   public:
    CCallSoftkey(std::string caption, std::function<void()> call)
        : CSoftkeyEntry(std::move(caption), 0, 0), m_call(std::move(call)) {}
    void Pressed(CWnd& /*dialog*/) override { m_call(); }

   private:
    std::function<void()> m_call;
  };

  void Remeasure() {
    const std::string name = m_pList->GetSelectedText();
    if (name.empty()) return;
    // The result is not looked at: after Esc the mould keeps its old points, and it becomes the
    // current one either way.
    RunMoldReminder(name, false);
    SetCurrentMold(name);
  }
  void Delete() {
    const std::string name = m_pList->GetSelectedText();
    // Without a selection the key does nothing: the empty name would address every mould.
    if (name.empty()) return;
    CPavingKeys& keys = GetPavingKeys();
    const bool current = name == keys.KerbCurrentMoldName.GetValue();
    std::string text = Text(96);
    // Only the first placeholder is replaced, and a text without one stays as it is. As an
    // example, "Delete %1?" with mould "A1" becomes "Delete A1?".
    if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, name);
    if (current) text += " " + Text(371);
    if (ShowMessageBoxStrings(std::string(), text, Text(20307)) != IDOK) return;
    RemoveMold(name);
    if (current) {
      // Listed after the removal, so the deleted mould cannot be chosen again. With A1 and B2
      // stored and A1 current, deleting A1 makes B2 current; deleting the last one leaves an empty
      // name.
      const std::vector<std::string> left = ListMoldNames(*Store());
      SetCurrentMold(left.empty() ? std::string() : left.front());
      // Reached only when the current mould was deleted; removing another one leaves the daily
      // calibration alone.
      ClearDailyCalibration();
    }
  }

  CChoiceList* m_pList = nullptr;
};

}  // namespace

// Machine types other than these two open nothing, and the result of the dialogs is not passed on.
void ShowMachineDimensions(CWnd* /*parent*/) {
  const int type = GetPavingKeys().MachineType.Get();
  if (type == eKerbAndGutterMachine) {
    CMachineDimensionsDlg dialog;
    dialog.Run();
  } else if (type == ePaver) {
    RunPaverDimensions();
  }
}

int RunPlatformReminder() {
  CDravinReminder reminder(std::string(), false);
  return static_cast<int>(reminder.DoModal());
}

// IDOK does not prove that points were written. A caller that must know uses the reminder itself
// and asks WasWritten, as the new mould page does.
int RunMoldReminder(const std::string& moldName, bool prompt) {
  CDravinReminder reminder(moldName, prompt);
  return static_cast<int>(reminder.DoModal());
}

int RunMoldList() {
  CMoldListPage page;
  return static_cast<int>(page.DoModal());
}

// The page also closes through OnOK after a cancelled measurement, so the result does not tell
// whether a mould was kept.
int RunNewMold() {
  CNewMoldPage page;
  return static_cast<int>(page.DoModal());
}

}  // namespace kavren::setup
