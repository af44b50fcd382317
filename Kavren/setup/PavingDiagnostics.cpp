/*
 * Shows device connections in a live list and drives two track valves from typed numbers, both by
 * way of the message bus. The diagnostics dialog subscribes, asks for the complete device list,
 * and keeps both the reply and later single records in one map by device kind, from which
 * UpdateDeviceRows renews a row. The steering dialog owns two CValveOutput entries: the softkey
 * changes their drive records, and a repeating timer publishes them. Both dialogs drop their timer
 * before the base class tears the window down.
 */
#include "Kavren/setup/PavingDiagnostics.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "Kavren/settings/ControllerOutputKeys.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/ConfigMenu.h"
#include "Kavren/setup/SetupCommon.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "host/mfc/Dialog.h"

namespace setup {

namespace {

constexpr LONG kDeviceList = 66;
constexpr DWORD kDeviceListTimeoutMs = 10000;

// The text goes in as an argument to "%s", so a percent sign in it is not read as a format.
void Info(const char* text) { WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text); }

void PublishDrive(std::shared_ptr<const CDirectValveDrive> record) {
  (new CMessage<CDirectValveDrive>(std::move(record)))->Publish();
}

}  // namespace

// ---- device connections ----

CDiagnosticsDialog::CDiagnosticsDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {}

// Covers a dialog that goes away without OnBeforeDestroy having run; the flag keeps it from
// unsubscribing twice.
CDiagnosticsDialog::~CDiagnosticsDialog() {
  if (m_bSubscribed) {
    UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
    UnsubscribeFromMessage<CResponse>(this);
  }
}

void CDiagnosticsDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
  for (int i = 0; i < 4; ++i) DDX_Control(exchange, kHeaders[i], m_headers[i]);
}

void CDiagnosticsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_list.AlignColumnsToHeaders({&m_headers[0], &m_headers[1], &m_headers[2], &m_headers[3]}, 5);
  SetWindowText((Text(20070) + " - " + Text(391)).c_str());
  m_headers[0].SetFocus();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto key = keys->GetButton(5)) key->SetCaption(Text(20106), 0);
  PublishSimpleUIEvent(kUIEvent, 1);
  // Subscribing comes before the request, so neither the reply nor a change that arrives meanwhile
  // is missed. The request is kept because its id identifies the reply.
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<CResponse>(this);
  m_bSubscribed = true;
  m_pRequest = std::make_shared<const CRequest>(kDeviceList, 0, kDeviceListTimeoutMs);
  PublishSharedRequest(m_pRequest);
}

void CDiagnosticsDialog::OnBeforeDestroy() {
  m_pRestartTimer.reset();
  m_bRestart = false;
  PublishSimpleUIEvent(kUIEvent, 0);
  if (m_bSubscribed) {
    UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
    UnsubscribeFromMessage<CResponse>(this);
    m_bSubscribed = false;
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void CDiagnosticsDialog::SoftkeyReleased(int index) {
  if (index == 5) Recheck();
}

LRESULT CDiagnosticsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The hold is over: Recheck is accepted again.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pRestartTimer, wParam)) {
    m_bRestart = false;
    m_pRestartTimer.reset();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (!info) return;
  m_records[info->m_nSystemDevice] = *info;
  UpdateDeviceRows(info->m_nSystemDevice);
}

void CDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Responses to other requests arrive here as well, so the id has to match. A failed one is
  // ignored and leaves the list as it is.
  if (!m_pRequest || !response || response->m_dwRequestId != m_pRequest->GetId() || response->m_lStatus != 0) return;
  if (const auto* list = dynamic_cast<const CDeviceInfoResponse*>(response.get()))
    for (const CDeviceHandlerConnectionInfo& record : list->m_records) {
      m_records[record.m_nSystemDevice] = record;
      UpdateDeviceRows(record.m_nSystemDevice);
    }
  // The request is answered; from here on responses are ignored and the list changes only through
  // single records.
  m_pRequest.reset();
}

// Renews the row of one device by removing it and, if it is still to be shown, adding it again in
// the same place. The hidden kind never gets a row.
void CDiagnosticsDialog::UpdateDeviceRows(int kind) {
  if (kind == kHiddenKind || !m_list.m_hWnd) return;
  const auto found = m_records.find(kind);
  const CDeviceHandlerConnectionInfo record = found == m_records.end() ? CDeviceHandlerConnectionInfo() : found->second;
  int position = -1;
  const int count = m_list.GetCount();
  // Rows ascend by kind, so the search stops at the first one not below it. With rows 3, 7 and 9,
  // kind 7 deletes row 1 and goes back in at 1, kind 8 goes in at 2, and kind 10 leaves -1, for
  // the end of the list.
  for (int i = 0; i < count; ++i) {
    const int data = static_cast<int>(m_list.GetItemData(i));
    if (data < kind) continue;
    if (data == kind) m_list.DeleteString(i);
    position = i;
    break;
  }
  // Expectation 1 needs a state that has been set, while 2 is shown regardless. In other cases the
  // old row, already deleted above, stays away.
  const bool shown = (record.m_nExpectation == 1 && record.IsStateSet()) || record.m_nExpectation == 2;
  if (!shown) return;
  std::vector<std::vector<std::string>> table;
  record.AppendDiagnosticsRow(&table);
  if (table.empty()) return;
  const int row = m_list.AddRow(table.front(), position);
  // The search above and StripStatusColumns both depend on this number being the row's kind.
  if (row >= 0) m_list.SetItemData(row, static_cast<DWORD_PTR>(kind));
}

void CDiagnosticsDialog::Recheck() {
  // A second press during the hold does nothing, so restarts cannot pile up.
  if (m_bRestart) return;
  m_pRestartTimer = StartWindowTimer(m_hWnd, kRestartHoldMs, false);
  m_bRestart = true;
  Info("Diagnostics dialog - Requesting manual restart procedure.");
  (new CMessage<CManualRestart>(std::make_shared<const CManualRestart>()))->Publish();
  // Clears the old statuses from view until the devices report again; m_records keeps its
  // contents.
  StripStatusColumns();
}

void CDiagnosticsDialog::StripStatusColumns() {
  if (!m_list.m_hWnd) return;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    const DWORD_PTR data = m_list.GetItemData(i);
    // One extra character holds the terminator, and a negative length from a failed query counts
    // as 0.
    std::string text(static_cast<size_t>(std::max(m_list.GetTextLen(i), 0)) + 1, '\0');
    m_list.GetText(i, text.data());
    text.resize(std::char_traits<char>::length(text.c_str()));
    // Keeps the first column: "A\tB\tC" becomes "A", and a row without a tab stays whole.
    text = text.substr(0, text.find('\t'));
    m_list.DeleteString(i);
    m_list.InsertString(i, text.c_str());
    // The inserted row is a new one without the old data, so the kind has to be put back or the
    // ordering would be lost.
    m_list.SetItemData(i, data);
  }
}

void ShowDiagnosticsDialog() {
  CDiagnosticsDialog dialog;
  dialog.DoModal();
}

// ---- direct steering ----

namespace DirectSteeringControl {

// The limits are put in order because std::clamp requires the lower bound not to exceed the upper:
// 100 and -100 become -100 to 100.
CValveOutput::CValveOutput(int control, std::shared_ptr<const CDirectValveDrive> record, int minDrive, int maxDrive)
    : UI::CFreeStringEditEntry(control, "0", false, 40),
      m_pRecord(std::move(record)),
      m_nMinDrive(std::min(minDrive, maxDrive)),
      m_nMaxDrive(std::max(minDrive, maxDrive)) {
  m_pRecord->SetDrive(std::clamp(0, m_nMinDrive, m_nMaxDrive));
  PublishDrive(m_pRecord);
}

CValveOutput::~CValveOutput() { PublishDrive(std::make_shared<const CDirectValveDrive>()); }

// Changes only the record; the dialog's timer sends it on its next tick. With limits -100 to 100,
// "-25x" gives -25, "abc" gives 0 and "150" gives 100.
void CValveOutput::ApplyEditedValue() {
  const std::string text = GetText();
  // As the C library reads an integer: an optional sign and the leading digits, else 0.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // Clamped as long, so a huge number is cut to the limit before it is narrowed.
  m_pRecord->SetDrive(std::clamp<long>(value, m_nMinDrive, m_nMaxDrive));
}

CDirectSteeringDialog::CDirectSteeringDialog() : UI::CStandaloneDialog(kDialogId) {
  const kavren::CControllerOutputKeys& front = kavren::GetKerbControllerKeys(0);
  const kavren::CControllerOutputKeys& rear = kavren::GetKerbControllerKeys(1);
  // An unbound key counts as 0; with both limits unbound the output is held at 0.
  auto limit = [](const store::CKeyID<int>& key, int fallback) { return key.IsBound() ? key.GetValue() : fallback; };
  auto frontOutput = std::make_unique<CValveOutput>(24, std::make_shared<const CDirectValveDrive>(0, 0.0),
                                                    limit(front.MinDrive, 0), limit(front.MaxDrive, 0));
  auto rearOutput = std::make_unique<CValveOutput>(27, std::make_shared<const CDirectValveDrive>(1, 0.0),
                                                   limit(rear.MinDrive, 0), limit(rear.MaxDrive, 0));
  // The plain pointers are taken before ownership moves to the dialog's entries, and they stay
  // valid as long as those entries do.
  m_pFront = frontOutput.get();
  m_pRear = rearOutput.get();
  AddEntry(std::move(frontOutput));
  AddEntry(std::move(rearOutput));
  CValveOutput* f = m_pFront;
  CValveOutput* r = m_pRear;
  AddSoftkey(UI::MakeFunctorSoftkey(
      Text(50),
      [f, r] {
        f->ApplyEditedValue();
        r->ApplyEditedValue();
      },
      0));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

void CDirectSteeringDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  // Repeats until reset, and needs the window handle, so it starts only after the base class has
  // initialised.
  m_pTimer = StartWindowTimer(m_hWnd, kRenewMs, true);
}

void CDirectSteeringDialog::OnBeforeDestroy() {
  m_pTimer.reset();
  UI::CStandaloneDialog::OnBeforeDestroy();
}

LRESULT CDirectSteeringDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    // Both records are sent on every tick, changed or not, because the drive ends when renewal
    // stops.
    PublishDrive(m_pFront->GetRecord());
    PublishDrive(m_pRear->GetRecord());
    return 0;
  }
  return UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
}

}  // namespace DirectSteeringControl

void ShowDirectSteeringControl() {
  // Checked before the dialog is built, since constructing its entries already publishes drive
  // records.
  if (!HasDeveloperAccess()) {
    Info("Direct steering control refused: it needs manager mode and developer access");
    return;
  }
  DirectSteeringControl::CDirectSteeringDialog dialog;
  dialog.DoModal();
}

}  // namespace setup
