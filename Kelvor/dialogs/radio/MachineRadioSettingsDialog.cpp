/*
 * Shows the channel or network number of the connected radio, lets the operator change it, stores
 * it in the settings and requests the change. Connection records decide whether the radio is a
 * serial one served by a worker thread of this dialog or one reached through the device handlers;
 * radio info then decides which edits appear and what they hold. A published request is remembered
 * in m_pPending, and its matching response closes the dialog, not the OK button itself. The
 * handlers share m_nRadioType, m_bConnected and the m_bShow flags, so OnOK acts on what the latest
 * messages left there.
 */
#include "Kelvor/dialogs/radio/MachineRadioSettingsDialog.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/handlers/QYJInfo.h"
#include "devices/totalstation/RadioSettingsRequest.h"
#include "settings/schema/MachineSections.h"

namespace {

using namespace regid;

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
constexpr UINT kRadioStatus = 25750;
constexpr UINT kFrequency = 25751;
constexpr UINT kNetwork = 25752;
constexpr UINT kChannel = 25753;
constexpr UINT kWaiting = 25754;
constexpr UINT kNotFound = 25755;
constexpr UINT kChecking = 25756;
constexpr UINT kUpdating = 25757;
constexpr UINT kErrorTitle = 25758;
constexpr UINT kErrorText = 25759;
constexpr UINT kPressOK = 25760;
constexpr UINT kPortTaken = 25761;
constexpr DWORD kRequestTimeoutMs = 10000;

// Device 53's type codes of a serial radio module.
bool IsSerialRadioType(int type) { return type == 37 || type == 39 || type == 41; }

// Null when the section has no key, so callers have to check the entry.
CRegEntry<BYTE>* RadioByte(const CRegEntryID& id) {
  CKelvorRegKey* key = GetSectionKey(ESection::eRadio);
  return key ? key->GetByteEntry(id) : nullptr;
}
// Without an entry or without limits the range falls back to the full byte, 0 here and 255 in
// Maximum.
int Minimum(const CRegEntryID& id) {
  CRegEntry<BYTE>* entry = RadioByte(id);
  return entry && entry->HasLimits() ? entry->GetMin() : 0;
}
int Maximum(const CRegEntryID& id) {
  CRegEntry<BYTE>* entry = RadioByte(id);
  return entry && entry->HasLimits() ? entry->GetMax() : 255;
}

}  // namespace

// The stored numbers are read up front, from different entries for GNSS and other systems. The
// initialisers of the network numbers read m_bGNSS, so it has to be declared before them in the
// class.
CMachineRadioSettingsDialog::CMachineRadioSettingsDialog(CWnd* parent)
    : CSubscribingDialog(kDialogId, parent),
      m_bGNSS(IsGNSSSystem()),
      m_b900MHzNetwork(
          ReadByte(ESection::eRadio, m_bGNSS ? Radio::X900MHzGPSNetworkNumber : Radio::X900MHzQYJNetworkNumber)),
      m_b2400MHzNetwork(
          ReadByte(ESection::eRadio, m_bGNSS ? Radio::X2400MHzGPSNetworkNumber : Radio::X2400MHzQYJNetworkNumber)),
      m_b450MHzChannel(ReadByte(ESection::eRadio, Radio::X450MHzGPSRadioChannel)),
      m_bQWKChannel(ReadByte(ESection::eRadio, Radio::X2400MHzQWKRadioChannel)),
      m_bQWKNetwork(ReadByte(ESection::eRadio, Radio::X2400MHzQWKNetworkNumber)) {}

// Dropping the pending request and the timer first means that nothing is being waited for while
// the worker is stopped. Event 78 with 0 is the counterpart of the 1 published in OnAfterInit.
CMachineRadioSettingsDialog::~CMachineRadioSettingsDialog() {
  m_pPending.reset();
  m_pCheckTimer.reset();
  m_pMessage.reset();
  PublishSimpleUIEvent(78, 0);
  StopRadioLinkWorker();
}

void CMachineRadioSettingsDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kMainEdit, m_main);
  DDX_Control(exchange, kChannelEdit, m_channel);
  DDX_Control(exchange, kQWKNetworkEdit, m_qwkNetwork);
}

// Starts from "not found" with everything hidden, then replays the latest known messages. The
// radio info goes first to choose the edits; the connection record then settles the comms type,
// the status text and whether those edits stay visible.
void CMachineRadioSettingsDialog::OnAfterInit() {
  PublishSimpleUIEvent(78, 1);
  m_nRadioType = eNotFound;
  m_bShowMain = m_bShowLabelled = m_bShowQWK = false;
  HideEverything();
  ::SetDlgItemText(m_hWnd, kStatusLabel, LoadResourceString(kRadioStatus).c_str());
  ::ShowWindow(::GetDlgItem(m_hWnd, kStatusLabel), SW_SHOW);
  ::ShowWindow(::GetDlgItem(m_hWnd, kStatus), SW_SHOW);
  // Created before the replay below, whose handlers may already want to hide or show it.
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  // What the radio said last, however old, as if it arrived now.
  ProcessMessage(KeepLatestMessage::GetLatest<CRadioInfo>::Get(0));
  const std::shared_ptr<const CDeviceHandlerConnectionInfo> record = FindDeviceHandlerInfo(kRadioDevice);
  InstantiateRadioCommsType(record, KeepLatestMessage::GetLatest<CIvraInfo>::Get(0));
  OnRadioConnection(record);
}

// Chooses the way to the radio from the record's device type. A serial radio gets a worker, or has
// the running one identify the radio again, and its edits stay disabled until radio info arrives.
// Any other radio needs no worker, so a running one is stopped and the edits are released at once.
void CMachineRadioSettingsDialog::InstantiateRadioCommsType(
    const std::shared_ptr<const CDeviceHandlerConnectionInfo>& record, const std::shared_ptr<const CIvraInfo>& ivra) {
  if (!record) return;
  const bool isIvra = ivra && ivra->m_bValid != 0;
  // The record keeps a device's type code where its preferred address used to be.
  m_nDeviceType = record->m_bPreferredAddress;
  // A valid Ivra overrides the type code: type 37 with one present is treated as not serial.
  m_bSerialRadio = IsSerialRadioType(m_nDeviceType) && !isIvra;
  WriteTraceIfEnabled(kInfo, "InstantiateRadioCommsType bIsIvra=%d m_bSerialRadio=%d pIvraInfo=%p", isIvra ? 1 : 0,
                      m_bSerialRadio ? 1 : 0, static_cast<const void*>(ivra.get()));
  // The port only matters when a new worker is created; a running one keeps the port it was given.
  const int port = IsWirelessCommsAvailable() ? 3 : 1;
  if (m_bSerialRadio) {
    if (m_pWorker) {
      // Forgets an earlier request, so that a late response to it no longer matches.
      m_pPending.reset();
      Publish(std::make_shared<const CSerialRadioSettingsRequest>(CSerialRadioSettingsRequest::eIdentify, 0));
    } else {
      m_pWorker = std::make_unique<CRadiolinkWorker>(port);
      // Its own start-up identifies the radio.
      if (!m_pWorker->Start()) {
        WriteTraceIfEnabled(kWarning, "Could not create radio link worker thread.");
        // Without a worker object the next call tries a fresh start instead of publishing to a
        // thread that never ran.
        m_pWorker.reset();
      }
    }
    EnableEdits(false);
    // The checking message waits for this timer, so a radio that answers quickly never causes it
    // to appear. A timer already running is kept, so repeated calls do not postpone the message.
    if (!m_pCheckTimer) m_pCheckTimer = StartWindowTimer(m_hWnd, kCheckingDelayMs, false);
    return;
  }
  HideMessage();
  EnableEdits(true);
  StopRadioLinkWorker();
}

void CMachineRadioSettingsDialog::StopRadioLinkWorker() {
  if (!m_pWorker) return;
  // A timeout is only logged; the reset below still waits for the thread.
  if (!m_pWorker->Die(kWorkerStopMs)) WriteTraceIfEnabled(kWarning, "RadiolinkThread : Timed out on die request !");
  // The worker's destructor joins its thread before anything of it goes.
  m_pWorker.reset();
}

void CMachineRadioSettingsDialog::HideMessage() {
  if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
}

void CMachineRadioSettingsDialog::EnableEdits(bool enable) {
  for (CWnd* edit : {static_cast<CWnd*>(&m_main), static_cast<CWnd*>(&m_channel), static_cast<CWnd*>(&m_qwkNetwork)})
    if (edit->m_hWnd) edit->EnableWindow(enable);
}

void CMachineRadioSettingsDialog::HideEverything() {
  for (int id : {kMainLabel, kQWKLabel, kMainEdit, kChannelEdit, kQWKNetworkEdit})
    ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
}

// Shows the edits that the m_bShow flags select, or none when disconnected. The main label serves
// both the main and the labelled edit, of which the radio info handler enables at most one, so
// only one of them takes the focus.
void CMachineRadioSettingsDialog::ShowEdits(bool connected) {
  const auto show = [this](int id, bool on) { ::ShowWindow(::GetDlgItem(m_hWnd, id), on ? SW_SHOW : SW_HIDE); };
  show(kMainLabel, connected && (m_bShowMain || m_bShowLabelled));
  show(kMainEdit, connected && m_bShowMain);
  show(kChannelEdit, connected && m_bShowLabelled);
  show(kQWKLabel, connected && m_bShowQWK);
  show(kQWKNetworkEdit, connected && m_bShowQWK);
  if (connected && m_bShowMain) m_main.SetFocus();
  if (connected && m_bShowLabelled) m_channel.SetFocus();
  // OnOK relies on this flag, and OnRadioConnection compares with it to notice a change.
  m_bConnected = connected;
}

void CMachineRadioSettingsDialog::OnRadioConnection(const std::shared_ptr<const CDeviceHandlerConnectionInfo>& record) {
  if (!record) return;
  // A different type code means another kind of radio was attached, so the way of talking to it is
  // chosen again before the status is shown.
  if (record->m_bPreferredAddress != m_nDeviceType)
    InstantiateRadioCommsType(record, KeepLatestMessage::GetLatest<CIvraInfo>::Get(0));
  ::SetDlgItemText(m_hWnd, kStatus, record->m_strStatusText.c_str());
  const bool connected = record->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
  // Acting only on a change keeps repeated records from pulling the focus back to the first edit
  // while the operator is in another one.
  if (connected != m_bConnected) ShowEdits(connected);
}

void CMachineRadioSettingsDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> record) {
  if (!record || record->m_nSystemDevice != kRadioDevice || !m_hWnd) return;
  WriteTraceIfEnabled(kDebug, "Dialog - received a CDeviceHandlerConnectionInfo");
  OnRadioConnection(record);
}

// A negative *shown means that nothing has been displayed yet, so the first value is always taken.
// If 5 was shown and the operator set 7, a report of 6 leaves the 7; if the edit still holds 5, it
// becomes 6.
void CMachineRadioSettingsDialog::ShowFromRadio(CEnumEdit& edit, int value, int* shown) {
  // A value the operator moved stays; one the dialog showed follows the radio.
  if (*shown >= 0 && edit.GetValue() != *shown) return;
  // The value remembered afterwards is read back from the edit, so later comparisons are against
  // what the edit really holds.
  edit.SetValue(value);
  edit.ShowValue();
  *shown = edit.GetValue();
}

bool CMachineRadioSettingsDialog::IsChangedByOperator(CEnumEdit& edit, int shown) {
  return shown >= 0 && edit.GetValue() != shown;
}

// Fits the dialog to the radio that answered: it picks the edits for the band, sets their limits
// from the settings and fills in the reported values. A null message means no radio was found,
// except when the serial port is taken, which ends the dialog.
void CMachineRadioSettingsDialog::ProcessMessage(std::shared_ptr<const CRadioInfo> info) {
  if (!m_hWnd) return;
  if (!info && m_bSerialRadio && m_pWorker && m_pWorker->IsPortUnavailable() && IsWirelessCommsAvailable()) {
    // The worker's port would not open while the office wireless communications run: they hold
    // it, and the radio cannot be set up until they are switched off.
    m_pCheckTimer.reset();
    HideMessage();
    ShowMessageBox(kAbandonTitle, kPortTaken, kPressOK);
    // The base class's OnCancel is called directly, so the operator is not asked about abandoning
    // changes.
    CSubscribingDialog::OnCancel();
    return;
  }
  m_nRadioType = info ? info->m_nBand : eNotFound;
  // Kept because a request that changes only the network number has to send the radio's current
  // channel along.
  if (info) m_bRadioChannel = info->m_bChannel;
  if (m_bSerialRadio) {
    // The radio has answered: a check message still to come would stand over the answer.
    m_pCheckTimer.reset();
    HideMessage();
    EnableEdits(true);
    // Undoes the disabling in BeginUpdate as well, so a radio that reports during an update frees
    // the dialog.
    EnableWindow(TRUE);
  }
  // Cleared before the switch, so each early return below leaves no edit marked as visible for a
  // later ShowEdits.
  m_bShowMain = m_bShowLabelled = m_bShowQWK = false;
  WriteTraceIfEnabled(kInfo, "ProcessMessage.CRadioInfo:: m_RadioType=%d, m_bSerialRadio=%d", m_nRadioType,
                      m_bSerialRadio ? 1 : 0);
  // A text of 0 leaves the status line as it is. Clearing m_bConnected makes OK do nothing until a
  // later message shows the edits again.
  const auto hide = [this](UINT statusText) {
    if (statusText) ::SetDlgItemText(m_hWnd, kStatus, LoadResourceString(statusText).c_str());
    HideEverything();
    m_bConnected = false;
    SetFocus();
  };
  const CRegEntryID& network900 = m_bGNSS ? Radio::X900MHzGPSNetworkNumber : Radio::X900MHzQYJNetworkNumber;
  const CRegEntryID& network2400 = m_bGNSS ? Radio::X2400MHzGPSNetworkNumber : Radio::X2400MHzQYJNetworkNumber;
  switch (m_nRadioType) {
    case eNotConnectedYet:
    case eNotConnectedYet2: hide(kWaiting); return;
    // From here to the default case info is not null: a null message has set the type to
    // eNotFound.
    case e450MHz: {
      // An empty channel list would otherwise give the edit a maximum of -1.
      if (Maximum(Radio::X450MHzGPSRadioChannel) < info->m_bNetworkNumber || info->m_mapChannels.empty()) {
        hide(0);
        return;
      }
      ::SetDlgItemText(m_hWnd, kMainLabel, LoadResourceString(kFrequency).c_str());
      m_bShowLabelled = true;
      // The edit's labels are keyed by a byte, so channels outside 0 to 255 are left out rather
      // than wrapped onto another channel's label.
      std::map<uint8_t, std::string> labels;
      for (const auto& [channel, text] : info->m_mapChannels)
        if (channel >= 0 && channel <= 255) labels[static_cast<uint8_t>(channel)] = text;
      m_channel.SetMinimum(0);
      m_channel.SetMaximum(static_cast<int>(info->m_mapChannels.size()) - 1);
      m_channel.SetLabels(labels);
      ShowFromRadio(m_channel, info->m_bChannel, &m_nChannelShown);
      // ShowFromRadio returns before its own ShowValue when it keeps the operator's value, so this
      // call covers that case after the labels have changed.
      m_channel.ShowValue();
      break;
    }
    case e900MHz:
    case e2400MHz: {
      const CRegEntryID& setting = m_nRadioType == e900MHz ? network900 : network2400;
      if (Maximum(setting) < info->m_bNetworkNumber) {
        hide(0);
        return;
      }
      ::SetDlgItemText(m_hWnd, kMainLabel, LoadResourceString(m_nRadioType == e900MHz ? kNetwork : kChannel).c_str());
      m_bShowMain = true;
      // The order keeps the minimum from exceeding the maximum at any step. Going from 10..20 to
      // 0..5, the maximum first becomes 10, then the minimum 0, and only then the maximum 5.
      m_main.SetMaximum(std::max(Maximum(setting), m_main.GetMinimum()));
      m_main.SetMinimum(Minimum(setting));
      m_main.SetMaximum(Maximum(setting));
      ShowFromRadio(m_main, info->m_bNetworkNumber, &m_nMainShown);
      break;
    }
    case e2400MHzQWK:
      ::SetDlgItemText(m_hWnd, kMainLabel, LoadResourceString(kChannel).c_str());
      // For this type the main edit holds the channel and the second edit the network number; for
      // the other two types that use it, the main edit holds the network number.
      m_bShowMain = m_bShowQWK = true;
      m_main.SetMaximum(std::max(Maximum(Radio::X2400MHzQWKRadioChannel), m_main.GetMinimum()));
      m_main.SetMinimum(Minimum(Radio::X2400MHzQWKRadioChannel));
      m_main.SetMaximum(Maximum(Radio::X2400MHzQWKRadioChannel));
      ShowFromRadio(m_main, info->m_bChannel, &m_nMainShown);
      m_qwkNetwork.SetMaximum(std::max(Maximum(Radio::X2400MHzQWKNetworkNumber), m_qwkNetwork.GetMinimum()));
      m_qwkNetwork.SetMinimum(Minimum(Radio::X2400MHzQWKNetworkNumber));
      m_qwkNetwork.SetMaximum(Maximum(Radio::X2400MHzQWKNetworkNumber));
      ShowFromRadio(m_qwkNetwork, info->m_bNetworkNumber, &m_nQWKShown);
      break;
    default: hide(kNotFound); return;
  }
  ShowEdits(true);
}

// Locks the whole dialog while the radio is being set, so no second OK can overlap the first. The
// handlers for the response and for a serial radio's info unlock it.
void CMachineRadioSettingsDialog::BeginUpdate() {
  EnableEdits(false);
  EnableWindow(FALSE);
  if (m_pMessage) m_pMessage->ShowText(kUpdating);
}

void CMachineRadioSettingsDialog::Publish(std::shared_ptr<const CRequest> request) {
  // Remembered before it is published, so that even an immediate response finds its request.
  m_pPending = request;
  PublishSharedRequest(std::move(request));
}

// The device handlers take the channel and network number that the radio type uses.
std::shared_ptr<const CRequest> CMachineRadioSettingsDialog::MakeCANRequest() const {
  // A network change keeps the channel the radio is on.
  BYTE channel = m_nRadioType == e450MHz ? m_b450MHzChannel : m_bRadioChannel, network = 0;
  // The network number stays 0 for 450 MHz, which is set by channel alone.
  if (m_nRadioType == e900MHz) network = m_b900MHzNetwork;
  if (m_nRadioType == e2400MHz) network = m_b2400MHzNetwork;
  if (m_nRadioType == e2400MHzQWK) {
    // This type is set by both numbers together, so the operator's channel replaces the one the
    // radio reported.
    channel = m_bQWKChannel;
    network = m_bQWKNetwork;
  }
  return std::make_shared<const CRadioSettingsRequest>(0, kRequestTimeoutMs, channel, network);
}

void CMachineRadioSettingsDialog::SendChannel() {
  BeginUpdate();
  // The choice is stored before the radio has answered.
  WriteByte(ESection::eRadio, Radio::X450MHzGPSRadioChannel, m_b450MHzChannel);
  if (m_bSerialRadio)
    Publish(std::make_shared<const CSerialRadioSettingsRequest>(CSerialRadioSettingsRequest::eSetChannel,
                                                                m_b450MHzChannel));
  else
    Publish(MakeCANRequest());
}

void CMachineRadioSettingsDialog::SendNetworkNumber() {
  BeginUpdate();
  const bool is900 = m_nRadioType == e900MHz;
  const CRegEntryID& setting = is900 ? (m_bGNSS ? Radio::X900MHzGPSNetworkNumber : Radio::X900MHzQYJNetworkNumber)
                                     : (m_bGNSS ? Radio::X2400MHzGPSNetworkNumber : Radio::X2400MHzQYJNetworkNumber);
  // SendQWKSettings has already written its own two entries; without this check the 2400 MHz
  // network entry would be overwritten as well.
  if (m_nRadioType != e2400MHzQWK) WriteByte(ESection::eRadio, setting, is900 ? m_b900MHzNetwork : m_b2400MHzNetwork);
  if (!m_bSerialRadio) Publish(MakeCANRequest());
}

void CMachineRadioSettingsDialog::SendQWKSettings(int channel, int network) {
  // The members have to be set before SendNetworkNumber, because MakeCANRequest takes its values
  // from them.
  m_bQWKChannel = static_cast<BYTE>(channel);
  m_bQWKNetwork = static_cast<BYTE>(network);
  WriteByte(ESection::eRadio, Radio::X2400MHzQWKRadioChannel, m_bQWKChannel);
  WriteByte(ESection::eRadio, Radio::X2400MHzQWKNetworkNumber, m_bQWKNetwork);
  SendNetworkNumber();
}

// Sends the values for the current radio type and leaves the dialog open; the response handler
// closes it. Nothing happens while no radio is connected.
void CMachineRadioSettingsDialog::OnOK() {
  if (!m_bConnected) return;
  // A radio whose value lies past the setting's limits shows no edit: OK would send the stored
  // value, which the operator never saw.
  if ((m_nRadioType == e450MHz && !m_bShowLabelled) ||
      ((m_nRadioType == e900MHz || m_nRadioType == e2400MHz) && !m_bShowMain))
    return;
  switch (m_nRadioType) {
    case e450MHz:
      // The numbers fit a byte, since the edits' limits come from byte settings or, for this
      // channel, from the channel list.
      m_b450MHzChannel = static_cast<BYTE>(m_channel.GetValue());
      SendChannel();
      break;
    case e900MHz:
      m_b900MHzNetwork = static_cast<BYTE>(m_main.GetValue());
      SendNetworkNumber();
      break;
    case e2400MHz:
      m_b2400MHzNetwork = static_cast<BYTE>(m_main.GetValue());
      SendNetworkNumber();
      break;
    case e2400MHzQWK: SendQWKSettings(m_main.GetValue(), m_qwkNetwork.GetValue()); break;
    default: WriteTraceIfEnabled(kInfo, "RadioSettingsDialog - OnOK() pressed with unknown radio type."); break;
  }
}

// Only the response to the latest published request counts; others, including answers to a request
// that was replaced, are ignored.
void CMachineRadioSettingsDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response || !m_pPending || response->m_dwRequestId != m_pPending->GetId() || !m_hWnd) return;
  // The worker answers for itself; nobody taking the request in time is no answer of the radio's.
  if (m_bSerialRadio && response->m_lStatus == eResponseTimedOut) return;
  // Cleared first, so a repeated response cannot match again while the error box below is open.
  m_pPending.reset();
  HideMessage();
  EnableEdits(true);
  EnableWindow(TRUE);
  if (response->m_lStatus == eResponseDone) {
    // The base class closes the dialog; this class's own OnOK would send the settings once more.
    CSubscribingDialog::OnOK();
    return;
  }
  ShowMessageBox(kErrorTitle, kErrorText, kPressOK);
  // Skips this class's OnCancel and with it the question about abandoning changes, as the operator
  // has just been told of the failure.
  CSubscribingDialog::OnCancel();
}

// Asks for confirmation only if an edit that the current radio type uses differs from the value
// last shown from the radio. Any answer but OK keeps the dialog open.
void CMachineRadioSettingsDialog::OnCancel() {
  bool changed = false;
  if (m_nRadioType == e900MHz || m_nRadioType == e2400MHz) changed = IsChangedByOperator(m_main, m_nMainShown);
  if (m_nRadioType == e450MHz) changed = IsChangedByOperator(m_channel, m_nChannelShown);
  if (m_nRadioType == e2400MHzQWK)
    changed = IsChangedByOperator(m_main, m_nMainShown) || IsChangedByOperator(m_qwkNetwork, m_nQWKShown);
  if (changed && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  CSubscribingDialog::OnCancel();
}

LRESULT CMachineRadioSettingsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The check timer has run out without an answer from the radio, so the checking message appears
  // now. Clearing the timer lets InstantiateRadioCommsType start a new one later.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pCheckTimer, wParam)) {
    m_pCheckTimer.reset();
    if (m_pMessage) m_pMessage->ShowText(kChecking);
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}
