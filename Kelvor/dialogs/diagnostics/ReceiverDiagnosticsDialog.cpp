/*
 * Sends one service command at a time to a chosen receiver and shows how it was answered.
 * ReadReceiverTestsFacts gathers the sensor, place and option settings once, and the dialog
 * derives its keys from them. A soft key leads to Request, which keeps the request in
 * m_pOutstanding and publishes it; a CResponse with the same id sets the output text and clears
 * the pointer through Forget. While m_pOutstanding is set, further keys are ignored and
 * UpdateSoftKeys labels only the key of the running command.
 */
#include "Kelvor/dialogs/diagnostics/ReceiverDiagnosticsDialog.h"

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/framework/StringDiagnosticResponse.h"
#include "settings/schema/MachineCodes.h"

namespace diagnostics {
namespace {

constexpr UINT kSending = 1421, kAcknowledged = 1422, kRejected = 1423, kNoResponse = 1424, kNotSupported = 1600,
               kPromptOne = 1549, kBreakKey = 1419, kPositionKey = 1425, kDetailsKey = 1426, kRestartKey = 1642,
               kIdentityKey = 1540, kHardResetKey = 1420, kConfirmTitle = 2571, kConfirmText = 2572,
               kConfirmWhatToDo = 2573;
constexpr int kBreakOption = 0, kRestartOption = 1, kIdentityOption = 2, kHardResetOption = 3;
// Indexed by the four constants above. The option and colour arrays of the facts use the same
// order.
constexpr int kOptionNumbers[4] = {57, 58, 145, 59};

// The prompt and the key label of each place (1 left, 2 right, 3 centre, 4 cab).
struct SPlaceTexts {
  UINT m_nPrompt, m_nKey;
};
// Place n is entry n - 1, so a place must be checked to lie in 1 to 4 before the lookup.
constexpr SPlaceTexts kPlaceTexts[] = {{1554, 1541}, {1555, 1548}, {2920, 2171}, {2170, 2172}};

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// Announces the dialog on the bus, with 1 when it opens and 0 when it is destroyed.
void PublishDiagnosticsOpen(unsigned open) {
  (new CMessage<CUIEvent>(std::make_shared<const CUIEvent>(
       CUIEvent{static_cast<ESimpleUIEvent>(CReceiverDiagnosticsDialog::kDiagnosticsOpenEvent), open})))
      ->Publish();
}

TraceHandle InfoLevel() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

}  // namespace

// Arrangements 5 to 7 stand for pairs of places. An unknown code gives an empty set, which the
// dialog accepts.
std::set<int> ReceiverPlaces(int arrangement) {
  switch (arrangement) {
    case 1:
    case 2:
    case 3:
    case 4: return {arrangement};
    case 5: return {1, 2};
    case 6: return {1, 3};
    case 7: return {2, 3};
    default: return {};
  }
}

SReceiverTestsFacts ReadReceiverTestsFacts() {
  SReceiverTestsFacts facts;
  // Control box type 2 turns off both receiver naming and the single-receiver case, whatever the
  // mast sensor is.
  const bool box2 = GetControlBoxType() == 2;
  facts.m_bReceiverNaming = !box2 && IsGNSSMastSensorType(GetMastSensorType());
  facts.m_bOneReceiver = !box2 && GetMastSensorType() == eSingleGNSS;
  auto machine = GetMachine();
  // Without a machine the code 0 is used, which yields no places.
  facts.m_places = ReceiverPlaces(machine ? machine->m_nMastMountingLocation : 0);
  for (int i = 0; i < 4; ++i) {
    facts.m_abOptions[i] = design::IsDesignOptionEnabled(kOptionNumbers[i]);
    facts.m_aColours[i] = design::GetDesignOptionColour(kOptionNumbers[i]);
  }
  return facts;
}

const char* CReceiverDiagnosticsDialog::LogName(LONG kind) {
  switch (kind) {
    case eGetPosition: return "Get Position";
    case eGetDetails: return "Get Details";
    case eBreak: return "Break Sequence";
    case eRestart: return "Restart Receiver";
    case eHardReset: return "Reset/Erase RAM";
    default: return "unknown";
  }
}

const char* CReceiverDiagnosticsDialog::ResultName(LONG kind) {
  switch (kind) {
    case eGetPosition: return "Position";
    case eGetDetails: return "Diagnostics";
    case eBreak: return "Break";
    case eRestart: return "Soft reset";
    case eHardReset: return "Hard reset";
    default: return "Unknown request";
  }
}

// Works byte by byte, so the length limit counts bytes, including the blanks added after commas.
std::string CReceiverDiagnosticsDialog::AnswerText(const std::string& text) {
  std::string shown;
  for (char c : text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, fall
    // below 0x20 and be dropped.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
    shown += c;
    if (c == ',') shown += ' ';
    if (shown.size() >= kMaximumOutput) break;
  }
  // A comma adds two characters at once: with 599 already there the text grows to 601 and is cut
  // back to 600.
  if (shown.size() > kMaximumOutput) shown.resize(kMaximumOutput);
  return shown;
}

CReceiverDiagnosticsDialog::CReceiverDiagnosticsDialog(const SReceiverTestsFacts& facts, CWnd* parent)
    : CWindowsMessageHandlerAdapter(kDialogId, parent), m_facts(facts) {
  // Without any place the requests go to place 0, which no receiver answers: they time out.
  m_nSelectedPlace = m_facts.m_places.empty() ? 0 : *m_facts.m_places.begin();
}

CReceiverDiagnosticsDialog::~CReceiverDiagnosticsDialog() {
  // OnAfterDestroy clears the flag, so this applies only when it has not run.
  if (m_bSubscribed) UnsubscribeFromMessage<CResponse>(this);
}

void CReceiverDiagnosticsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter::OnAfterInit();
  PublishDiagnosticsOpen(1);
  SubscribeToMessage<CResponse>(this);
  m_bSubscribed = true;
  // The keys and the output box are set after the base class has initialised the dialog, because
  // both write to it.
  UpdateSoftKeys();
  ShowOutput("");
}

void CReceiverDiagnosticsDialog::OnAfterDestroy() {
  PublishDiagnosticsOpen(0);
  if (m_bSubscribed) {
    m_bSubscribed = false;
    UnsubscribeFromMessage<CResponse>(this);
  }
  CWindowsMessageHandlerAdapter::OnAfterDestroy();
}

// A text id of 0 gives the key an empty label, which is how UpdateSoftKeys clears it.
void CReceiverDiagnosticsDialog::SetKey(int index, UINT textId, COLORREF colour) {
  design::SetDesignSoftkey(*this, index, textId ? LoadResourceString(textId) : std::string(), colour);
}

void CReceiverDiagnosticsDialog::UpdateSoftKeys() {
  // Clears all six first, so a key whose option is off or whose command is not running keeps no
  // old label.
  for (int i = 0; i < 6; ++i) SetKey(i, 0);
  const bool naming = m_facts.m_bReceiverNaming;
  if (m_pOutstanding) {
    switch (m_pOutstanding->GetType()) {
      case eGetPosition: SetKey(1, kPositionKey); break;
      case eGetDetails: SetKey(2, kDetailsKey); break;
      // The break command sits on key 4 with the identity label when receivers are named, and on
      // key 0 otherwise. SoftkeyReleased uses the same places.
      case eBreak: SetKey(naming ? 4 : 0, naming ? kIdentityKey : kBreakKey); break;
      case eRestart: SetKey(3, kRestartKey); break;
      case eHardReset: SetKey(5, kHardResetKey); break;
      default: break;
    }
    return;
  }
  UINT prompt = kPromptOne;
  // The range check also covers place 0, selected when there are no places, which would index
  // before the table. The prompt for one receiver then stays.
  if (naming && !m_facts.m_bOneReceiver && m_nSelectedPlace >= 1 && m_nSelectedPlace <= 4) {
    prompt = kPlaceTexts[m_nSelectedPlace - 1].m_nPrompt;
    SetKey(0, kPlaceTexts[m_nSelectedPlace - 1].m_nKey);
  } else if (!naming && m_facts.m_abOptions[kBreakOption]) {
    SetKey(0, kBreakKey, m_facts.m_aColours[kBreakOption]);
  }
  const std::string text = LoadResourceString(prompt);
  char shown[256] = {};
  GetDlgItemText(kPrompt, shown, sizeof shown);
  // Writes the prompt only when it differs from what the control already shows.
  if (text != shown) SetDlgItemText(kPrompt, text.c_str());
  SetKey(1, kPositionKey);
  SetKey(2, kDetailsKey);
  if (m_facts.m_abOptions[kRestartOption]) SetKey(3, kRestartKey, m_facts.m_aColours[kRestartOption]);
  if (naming && m_facts.m_abOptions[kIdentityOption]) SetKey(4, kIdentityKey, m_facts.m_aColours[kIdentityOption]);
  if (m_facts.m_abOptions[kHardResetOption]) SetKey(5, kHardResetKey, m_facts.m_aColours[kHardResetOption]);
}

void CReceiverDiagnosticsDialog::SoftkeyReleased(int index) {
  // Keeps to one command at a time; a second request would replace the pointer that the first
  // answer is matched against.
  if (m_pOutstanding) return;
  const bool naming = m_facts.m_bReceiverNaming;
  // 0 means no command, as for a change of place, an option that is off or a declined hard reset.
  LONG kind = 0;
  switch (index) {
    case 0:
      if (naming) {
        // The next place of the set, after the last the first.
        auto next = m_facts.m_places.upper_bound(m_nSelectedPlace);
        // With places {1, 3} the key goes from 1 to 3 and back to 1. In an empty set begin equals
        // end, so the second test keeps the selection unchanged.
        if (next == m_facts.m_places.end()) next = m_facts.m_places.begin();
        if (next != m_facts.m_places.end()) m_nSelectedPlace = *next;
        ShowOutput("");
      } else if (m_facts.m_abOptions[kBreakOption]) {
        kind = eBreak;
      }
      break;
    case 1: kind = eGetPosition; break;
    case 2: kind = eGetDetails; break;
    case 3:
      if (m_facts.m_abOptions[kRestartOption]) kind = eRestart;
      break;
    case 4:
      if (naming && m_facts.m_abOptions[kIdentityOption]) kind = eBreak;
      break;
    case 5:
      // The option is tested first, so the question does not appear when the reset is not offered.
      // The box runs its own message loop, so the outstanding request is checked again after it
      // closes.
      if (m_facts.m_abOptions[kHardResetOption] &&
          ShowMessageBox(kConfirmTitle, kConfirmText, kConfirmWhatToDo) == IDOK && !m_pOutstanding)
        kind = eHardReset;
      break;
    default: break;
  }
  // Runs before UpdateSoftKeys, which must see the new request to reduce the keys to the one in
  // progress.
  if (kind != 0) Request(kind);
  UpdateSoftKeys();
  RefreshOutput();
}

void CReceiverDiagnosticsDialog::Request(LONG kind) {
  // The object kept is the one published, so its id can be compared with that of a response and
  // OnCancel can refer to the same request.
  m_pOutstanding = std::make_shared<const CReceiverMountRequest>(kind, m_nSelectedPlace);
  PublishSharedRequest(m_pOutstanding);
  ShowOutput(LoadResourceString(kSending));
}

void CReceiverDiagnosticsDialog::Forget() {
  // Cleared before the keys are updated; otherwise UpdateSoftKeys would still draw the running
  // command.
  m_pOutstanding.reset();
  UpdateSoftKeys();
}

void CReceiverDiagnosticsDialog::ShowOutput(const std::string& text) {
  // The text is stored even without a window, so GetOutput returns the latest one either way.
  m_strOutput = text;
  if (m_hWnd) SetDlgItemText(kOutput, m_strOutput.c_str());
}

void CReceiverDiagnosticsDialog::RefreshOutput() {
  if (!m_hWnd) return;
  if (CWnd* output = GetDlgItem(kOutput)) output->Invalidate();
}

void CReceiverDiagnosticsDialog::OnCancel() {
  if (m_pOutstanding) {
    // The update needs the request, so it is published before the pointer is cleared. Afterwards a
    // late answer finds nothing outstanding and is ignored.
    PublishRequestUpdate(0, m_pOutstanding);
    m_pOutstanding.reset();
  }
  CWindowsMessageHandlerAdapter::OnCancel();
}

void CReceiverDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Responses on the bus may belong to other requests; only the id of the outstanding one is
  // accepted.
  if (!response || !m_pOutstanding || response->m_dwRequestId != m_pOutstanding->GetId()) return;
  // Copied now because Forget releases the request.
  const LONG kind = m_pOutstanding->GetType();
  switch (response->m_lStatus) {
    case eAcknowledged:
      ShowOutput(LoadResourceString(kAcknowledged));
      WriteTraceIfEnabled(InfoLevel(), "RCV Diag Request (%s): %s succeeded", LogName(kind), ResultName(kind));
      Forget();
      break;
    // A silent receiver ends here: the timeout frees the keys for another command.
    case eTimedOut:
      WriteTraceIfEnabled(InfoLevel(), "RCV Diag Request (%s): %s timed out", LogName(kind), ResultName(kind));
      ShowOutput(LoadResourceString(kNoResponse));
      Forget();
      break;
    case eNotSupported:
    case ePortClosed:
      ShowOutput(LoadResourceString(kNotSupported));
      Forget();
      break;
    case eData: {
      // Restart and hard reset expect no data. Such a response is passed over and the command
      // stays outstanding until another status ends it.
      if (kind != eGetPosition && kind != eGetDetails && kind != eBreak) return;
      const auto* text = dynamic_cast<const CStringDiagnosticResponse*>(response.get());
      // A data response of another class gives an empty output, but the command still counts as
      // finished.
      ShowOutput(AnswerText(text ? text->m_strText : std::string()));
      Forget();
      break;
    }
    case eNAK:
      ShowOutput(LoadResourceString(kRejected));
      WriteTraceIfEnabled(InfoLevel(), "NAK byte returned - %s failed", ResultName(kind));
      Forget();
      break;
    // Other statuses change neither the output nor the outstanding command.
    default: return;
  }
  RefreshOutput();
}

void RunReceiverDiagnostics() {
  // The facts are read on opening, so settings changed while the dialog is up show at the next
  // opening.
  CReceiverDiagnosticsDialog dialog(ReadReceiverTestsFacts());
  dialog.DoModal();
}

}  // namespace diagnostics
