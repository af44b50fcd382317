/*
 * Shares a single wait message window between the requests published here and the instrument's own
 * waiting and searching. m_bOwnMessage tells the two apart: a request that starts clears it and
 * ShowOwnMessage sets it, so the end of a search takes down only a message that the instrument put
 * up. CanClose reads the same window, together with the pending request, to choose between
 * closing, staying open and cancelling.
 */
#include "Kelvor/dialogs/sensors/InstrumentDialog.h"

#include <cmath>

#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"

namespace sensors {

namespace {

constexpr COLORREF kMessageBackground = RGB(255, 255, 255);
constexpr const char* kPressOk = "Press OK to continue.";

}  // namespace

// The sign does not matter, so -1.5 passes while 0 and 1e308 fail. NaN fails as well, because both
// comparisons are false for it.
bool IsInstrumentHeight(double height) { return std::fabs(height) >= 1e-9 && std::fabs(height) < 1e307; }

bool CInstrumentDialog::PublishInstrumentRequest(LONG kind, const std::string& text, const std::string& secondary) {
  std::shared_ptr<const CRequest> request;
  try {
    request = std::make_shared<const CRequest>(kind, 0, kRequestTimeoutMs);
  } catch (const std::bad_alloc&) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "Instrument dialog failed to allocate request %ld",
                       kind);
    return false;
  }
  // The first answer ends the wait: one instrument answers.
  if (!StartRequest(request, 0, text, secondary)) return false;
  // Cleared only once the request has started. A refused request leaves the flag matching the
  // message that is still on screen.
  m_bOwnMessage = false;
  return true;
}

std::string CInstrumentDialog::GetMessageText() const {
  std::string text, secondary;
  if (IsWaitMessageShown()) GetWaitMessage()->GetTexts(&text, &secondary);
  return text;
}

// Recognises a mast move by the exact message text, so a rewording where these messages are shown
// must be repeated here.
bool CInstrumentDialog::IsMastMessageShown() const {
  const std::string text = GetMessageText();
  return text == "Lowering mast(s) ..." || text == "Raising mast(s) ...";
}

void CInstrumentDialog::ShowOwnMessage(const std::string& text) {
  if (CActionMessageWindow* message = GetWaitMessage()) message->Show(text, kPressEsc, kMessageBackground);
  m_bOwnMessage = true;
}

void CInstrumentDialog::HideMessage() {
  if (IsWaitMessageShown()) GetWaitMessage()->Hide(kMessageMinimumMs);
}

void CInstrumentDialog::ShowSearchMessage(int searchMode) {
  const bool shown = IsWaitMessageShown();
  if (searchMode == 0) {
    if (shown && m_bOwnMessage) HideMessage();
    m_bOwnMessage = false;
  } else if (searchMode == 1 && !shown) {
    ShowOwnMessage(kQuickSearching);
  } else if (searchMode == 2 && shown && GetMessageText() == kQuickSearching) {
    // Mode 2 replaces the text only when it is exactly the quick search's. Any other message on
    // screen, such as a mast move's, stays as it is.
    GetWaitMessage()->Show(kFullSearching, kPressEsc, kMessageBackground);
  } else if (searchMode == 2 && !shown) {
    ShowOwnMessage(kFullSearching);
  }
}

void CInstrumentDialog::ShowFailure(const std::string& title, const std::string& text) {
  HideMessage();
  ShowMessageBoxStrings(title, text, kPressOk);
}

void CInstrumentDialog::ShowSearchFailure(const std::string& text) {
  if (m_pSearchFailureBox) return;
  CQM_MessageBox box("Machine target search failure", text, kPressOk);
  // Remembered while open: the instrument tracking again closes it.
  m_pSearchFailureBox = &box;
  box.DoModal();
  m_pSearchFailureBox = nullptr;
}

void CInstrumentDialog::CloseSearchFailure() {
  if (m_pSearchFailureBox) m_pSearchFailureBox->EndDialog(IDOK);
}

bool CInstrumentDialog::AskAbandon() {
  return ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                               "Press OK to close without saving changes, or press Esc to cancel.") == IDOK;
}

bool CInstrumentDialog::CanClose() {
  if (!IsWaitMessageShown()) return true;
  if (GetMessageText().empty()) return false;
  // Held before the cancel goes out, so the test further down still knows whether a request was
  // running at the time of the call.
  const std::shared_ptr<const CRequest> pending = GetPendingRequest();
  if (pending) PublishRequestUpdate(0, pending);
  HideMessage();
  m_bOwnMessage = false;
  UpdateWindow();
  // A message that is the instrument's own wait or search: the instrument goes back to where it
  // last tracked.
  if (!pending) PublishInstrumentRequest(eLastTrackingPosition, std::string(), std::string());
  GetWaitMessage()->Show("Canceling ...", std::string(), kMessageBackground);
  // The dialog stays open after a cancel; closing takes another call once the message has gone.
  return false;
}

}  // namespace sensors
