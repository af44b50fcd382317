/*
 * Holds the dialog's texts as members and copies them to the controls once the window exists. The
 * running work reports percentages directly or through the shared current-dialog pointer, and the
 * returned cancel flag is its signal to stop. The finished flag decides whether OK, and in one
 * mode Cancel, may close the sheet.
 */
#include "SharedLib/ui/Progress.h"

#include <algorithm>

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"

namespace {

CProgress* g_pCurrentProgress = nullptr;

std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

CProgress::CProgress(CWnd* parent, const char* caption, const char* title, const char* heading, const char* status,
                     bool cancelOnlyWhenFinished)
    : CProgress(parent, TextOrEmpty(caption), TextOrEmpty(title), TextOrEmpty(heading), TextOrEmpty(status),
                cancelOnlyWhenFinished) {}

CProgress::CProgress(CWnd* parent, UINT captionId, UINT titleId, UINT headingId, UINT statusId,
                     bool cancelOnlyWhenFinished)
    : CProgress(parent, LoadResourceStringOrEmpty(captionId), LoadResourceStringOrEmpty(titleId),
                LoadResourceStringOrEmpty(headingId), LoadResourceStringOrEmpty(statusId), cancelOnlyWhenFinished) {}

CProgress::CProgress(CWnd* parent, std::string caption, std::string title, const std::string& heading,
                     std::string status, bool cancelOnlyWhenFinished)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_strTitle(std::move(title)),
      m_strCaption(std::move(caption)),
      m_strStatus(std::move(status)),
      m_bCancelOnlyWhenFinished(cancelOnlyWhenFinished) {
  SetHeading(heading);
  g_pCurrentProgress = this;
}

CProgress::~CProgress() {
  // Only the dialog constructed last clears the pointer. With A built before B, ending A leaves B
  // current, while ending B leaves none; A does not come back.
  if (g_pCurrentProgress == this) g_pCurrentProgress = nullptr;
}

CProgress* CProgress::GetCurrent() { return g_pCurrentProgress; }

void CProgress::SetHeading(const std::string& heading) {
  // Only the first line feed splits the heading, so of three lines the last two go together into
  // the second text, feed included.
  const size_t feed = heading.find('\n');
  // A heading of one line goes on the second line, next to the bar.
  m_strHeading1 = feed == std::string::npos ? std::string() : heading.substr(0, feed);
  m_strHeading2 = feed == std::string::npos ? heading : heading.substr(feed + 1);
}

void CProgress::ShowText(int control, const std::string& text) {
  if (m_hWnd) ::SetDlgItemText(m_hWnd, control, text.c_str());
}

void CProgress::OnAfterInit() {
  ShowText(kTitleControl, m_strTitle);
  ShowText(kHeadingLine1Control, m_strHeading1);
  ShowText(kHeadingLine2Control, m_strHeading2);
  ShowText(kStatusControl, m_strStatus);
  SetWindowText(m_strCaption.c_str());
  if (const HWND bar = ::GetDlgItem(m_hWnd, kBarControl)) {
    ::SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    ::SendMessage(bar, PBM_SETPOS, 0, 0);
  }
}

bool CProgress::SetPercent(int percent) {
  if (m_bCancelled) return true;
  if (m_hWnd)
    if (const HWND bar = ::GetDlgItem(m_hWnd, kBarControl))
      ::SendMessage(bar, PBM_SETPOS, static_cast<WPARAM>(std::clamp(percent, 0, 100)), 0);
  return m_bCancelled;
}

bool CProgress::SetCurrentProgress(int percent) {
  // False can mean either that no dialog exists or that the operator has not cancelled, so shared
  // code simply runs on when there is no dialog.
  return g_pCurrentProgress && g_pCurrentProgress->SetPercent(percent);
}

void CProgress::SetStatusText(const std::string& text) { SetStatusText(text, text); }

void CProgress::SetStatusText(const std::string& stored, const std::string& shown) {
  // Without a window the text is not even stored, unlike a title, so the dialog opens with the
  // constructor's status. The comparison uses the stored text: repeating it with a different shown
  // text changes nothing on the screen.
  if (!m_hWnd || stored == m_strStatus) return;
  m_strStatus = stored;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Progress: %s", stored.c_str());
  ShowText(kStatusControl, shown);
}

void CProgress::SetStatusTextId(UINT id) { SetStatusText(LoadResourceString(id)); }

void CProgress::SetTitle(const std::string& title) {
  m_strTitle = title;
  ShowText(kTitleControl, m_strTitle);
}

void CProgress::SetTitleId(UINT id) { SetTitle(LoadResourceString(id)); }

void CProgress::SetHeadingId(UINT id) {
  SetHeading(LoadResourceString(id));
  ShowText(kHeadingLine1Control, m_strHeading1);
  ShowText(kHeadingLine2Control, m_strHeading2);
}

void CProgress::OnOK() {
  if (m_bFinished) GetDialogSheet().EndDialog(IDOK);
}

void CProgress::OnCancel() {
  // In this mode a cancel during the work is ignored and leaves the flag unset. Once finished,
  // Cancel still sets it, so IsCancelled can be true for work that completed.
  if (m_bCancelOnlyWhenFinished && !m_bFinished) return;
  m_bCancelled = true;
  GetDialogSheet().EndDialog(IDCANCEL);
}
