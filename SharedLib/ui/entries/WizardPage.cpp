#include "SharedLib/ui/entries/WizardPage.h"

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/SoftkeyButton.h"

namespace UI {

namespace {

// The wizard's soft keys, after the page's own four.
constexpr int kBackPosition = 4;
constexpr int kForwardPosition = 5;

// End codes of a page's dialog.
constexpr int kEndBack = 2;
constexpr int kEndBackAlternative = 4;
constexpr int kEndCancelled = 3;

}  // namespace

CWizardPage::CWizardPage(UINT dialogId, std::shared_ptr<CSomethingChanged> changed)
    : CSmartDialog(dialogId, std::move(changed), kWizardSoftkeyCapacity) {}

CWizardPage::~CWizardPage() {
  if (m_bOwnsFollowingPages && m_pNextPage) delete m_pNextPage;
}

CWizardPage& CWizardPage::AppendPage(CWizardPage* page) {
  if (!page || page == this) return *this;
  CWizardPage* last = this;
  while (last->m_pNextPage) last = last->m_pNextPage;
  last->m_pNextPage = page;
  page->m_pPreviousPage = last;
  return *this;
}

int CWizardPage::RunWizard() {
  switch (Run(true)) {
    case eRunCompleted: return eWizardFinished;
    case eRunCancelled: return eWizardCancelled;
    default: return eWizardBackFromFirst;
  }
}

int CWizardPage::Run(bool first) {
  CWizardPage* page = this;
  while (page && !page->IsIncluded()) page = page->m_pNextPage;
  if (!page) return eRunCompleted;
  if (page != this) return page->Run(false);

  const bool last = IsLastPage();
  if (first)
    m_nNavigationState = last ? eNavigationLastNoBack : eNavigationNextNoBack;
  else
    m_nNavigationState = last ? eNavigationLastWithBack : eNavigationNextWithBack;

  const INT_PTR result = DoModal();
  if (result == kEndBack || result == kEndBackAlternative) return eRunBack;
  if (result == kEndCancelled) return eRunCancelled;
  return eRunCompleted;
}

bool CWizardPage::IsLastPage() {
  for (CWizardPage* page = m_pNextPage; page; page = page->m_pNextPage)
    if (page->IsIncluded()) return false;
  return true;
}

void CWizardPage::SetForwardArrow(bool shown) {
  m_bForwardArrowShown = shown;
  if (!m_bShown) return;  // the keys are set up when the page is shown
  if (shown) {
    ShowForwardKey();
    return;
  }
  std::shared_ptr<CQM_SoftkeyButton> button = Button(kForwardPosition);
  if (!button) return;
  if (HBITMAP picture = button->DetachBitmap()) DeleteObject(picture);
  button->SetCaption(std::string(), 0);
}

void CWizardPage::OnOK() {
  if (!m_bForwardArrowShown || !IsOpen() || GetPendingProceedCount() > 0) return;
  m_bChanged = SaveStatesAndCheckChanged();
  // A page without entries has nothing to wait for: it goes on at once.
  if (GetEntries().empty()) {
    OnAllProceeded();
    return;
  }
  CSmartDialog::OnOK();
}

void CWizardPage::OnAllProceeded() {
  if (IsLastPage()) {
    // Every page of the wizard is still open underneath: apply them all, the last page first.
    for (CWizardPage* page = this; page; page = page->m_pPreviousPage) {
      if (!page->m_hWnd) continue;  // a page that was skipped holds nothing the operator set
      page->ShowWindow(SW_HIDE);
      page->ApplyAll();
    }
    for (CWizardPage* page = this; page; page = page->m_pPreviousPage)
      if (page->m_hWnd) page->NotifyChanges();
    End(IDOK);
    return;
  }
  switch (m_pNextPage ? m_pNextPage->Run(false) : eRunCompleted) {
    case eRunBack:
      for (const auto& entry : GetEntries()) entry->RestoreState();
      break;
    case eRunCancelled: End(kEndCancelled); break;
    default: End(IDOK); break;
  }
}

void CWizardPage::Back() {
  if (!IsOpen() || !CanCancel()) return;
  m_bChanged = SaveStatesAndCheckChanged();
  if (m_nNavigationState == eNavigationNextNoBack && !MayAbandonChangesFromHere()) return;
  if (!IsOpen()) return;  // ended while the question was up
  m_bShown = false;
  End(kEndBack);
}

void CWizardPage::OnCancel() {
  if (!IsOpen() || !CanCancel()) return;
  m_bChanged = SaveStatesAndCheckChanged();
  CWizardPage* first = this;
  while (first->m_pPreviousPage) first = first->m_pPreviousPage;
  if (!first->MayAbandonChangesFromHere()) return;
  if (!IsOpen()) return;  // ended while the question was up
  m_bShown = false;
  End(kEndCancelled);
}

bool CWizardPage::SaveStatesAndCheckChanged() {
  for (const auto& entry : GetEntries()) {
    entry->SaveState();
    if (entry->HasChanged()) return true;
  }
  return false;
}

bool CWizardPage::MayAbandonChangesFromHere() {
  for (CWizardPage* page = this; page; page = page->m_pNextPage) {
    if (!page->m_bChanged) continue;
    return ShowMessageBoxStrings(kAbandonChangesTitle, kAbandonChangesText, kAbandonChangesWhatToDo) == IDOK;
  }
  return true;
}

bool CWizardPage::MayUseSoftkey(int position) {
  for (const auto& entry : GetEntries())
    if (!entry->CanUseSoftkey(position)) return false;
  return true;
}

void CWizardPage::SoftkeyPressed(int position) {
  if (position < kBackPosition) CSmartDialog::SoftkeyPressed(position);
}

void CWizardPage::SoftkeyReleased(int position) {
  if (position < kBackPosition) {
    CSmartDialog::SoftkeyReleased(position);
    return;
  }
  if (!MayUseSoftkey(position)) return;
  if (position == kBackPosition)
    Back();
  else if (position == kForwardPosition && m_bForwardArrowShown)
    OnOK();
}

void CWizardPage::OnAfterInit() {
  CSmartDialog::OnAfterInit();
  m_bShown = true;
  SetUpWizardSoftkeys();
}

void CWizardPage::SetUpWizardSoftkeys() {
  const bool back = m_nNavigationState == eNavigationNextWithBack || m_nNavigationState == eNavigationLastWithBack;
  if (std::shared_ptr<CQM_SoftkeyButton> button = back ? Button(kBackPosition) : nullptr) {
    button->SetBitmapId(kWizardBackBitmap);
    button->SetCaption(LoadResourceStringOrEmpty(kWizardBackCaption), 0);
  }
  // A page that was told to hide its arrow before it was shown starts without it.
  SetForwardArrow(m_bForwardArrowShown);
}

void CWizardPage::ShowForwardKey() {
  std::shared_ptr<CQM_SoftkeyButton> button = Button(kForwardPosition);
  if (!button) return;
  if (m_nNavigationState == eNavigationLastWithBack || m_nNavigationState == eNavigationLastNoBack) {
    button->SetCaption(LoadResourceStringOrEmpty(kWizardFinishCaption), 0);
  } else {
    button->SetBitmapId(kWizardForwardBitmap);
    button->SetCaption(std::string(), 0);
  }
}

std::shared_ptr<CQM_SoftkeyButton> CWizardPage::Button(int position) {
  CSoftkeyButtonArray* buttons = GetSoftkeyButtons();
  return buttons ? buttons->GetButton(position) : nullptr;
}

}  // namespace UI
