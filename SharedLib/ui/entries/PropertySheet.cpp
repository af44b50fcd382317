/*
 * Runs OK and Cancel for a sheet of entry pages by sending numbered queries that each page answers
 * from its own entries. OK goes through refusal, apply and notify in that order, so one refusing
 * page leaves all values unapplied. A non-zero answer ends a query early, which is why apply and
 * notify answer 0.
 */
#include "SharedLib/ui/entries/PropertySheet.h"

#include "SharedLib/platform/ResourceString.h"

namespace UI {

namespace {

enum EQuery : WPARAM {
  eQueryHasChanges = 0,
  eQueryCanCancel = 1,
  eQueryRefusesToProceed = 2,
  eQueryApply = 3,
  eQueryNotify = 4,
};

}  // namespace

LRESULT CPropertySheet::CPage::OnQuerySiblings(WPARAM kind, LPARAM) {
  switch (kind) {
    case eQueryHasChanges: return HasChanges() ? 1 : 0;
    case eQueryCanCancel: return CanCancel() ? 1 : 0;
    // Inverted, so that the first refusing page ends the query with 1.
    case eQueryRefusesToProceed: return CanAllProceed() ? 0 : 1;
    case eQueryApply: ApplyAll(); return 0;
    case eQueryNotify: NotifyChanges(); return 0;
    default: return 1;
  }
}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, std::shared_ptr<CSomethingChanged> changed)
    : CQM_SoftkeyPropertySheet(captionId, parent), m_pChanged(std::move(changed)) {}

CPropertySheet& CPropertySheet::AddPage(CPage* page, UINT captionId) {
  if (!page || !page->IsAdded()) return *this;
  // The count is taken before the page is added, so it is the new page's position: the second page
  // gets button 1.
  if (std::shared_ptr<CQM_SoftkeyButton> button = GetSoftkeyButtons().GetButton(GetPageCount()))
    button->SetCaption(LoadResourceStringOrEmpty(captionId), 0);
  CQM_SoftkeyPropertySheet::AddPage(page);
  return *this;
}

void CPropertySheet::OnOK() {
  if (QuerySiblings(eQueryRefusesToProceed, 0)) return;
  QuerySiblings(eQueryApply, 0);
  QuerySiblings(eQueryNotify, 0);
  if (QuerySiblings(eQueryHasChanges, 0) && m_pChanged) m_pChanged->Changed();
  CQM_SoftkeyPropertySheet::OnOK();
}

void CPropertySheet::OnCancel() {
  // QuerySiblings stops at the first page that may be cancelled: every page is asked here, so
  // that one willing page cannot close a sheet whose other page refuses.
  for (int i = 0; i < GetPageCount(); ++i) {
    // Pages without a window, or of another class, do not hold the sheet open.
    auto* entryPage = dynamic_cast<CPage*>(GetPage(i));
    if (entryPage && entryPage->m_hWnd && !entryPage->CanCancel()) return;
  }
  if (QuerySiblings(eQueryHasChanges, 0)) {
    const int answer = ShowMessageBoxStrings(kAbandonChangesTitle, kAbandonChangesText, kAbandonChangesWhatToDo);
    if (answer == IDCANCEL || answer == IDABORT) return;
  }
  CQM_SoftkeyPropertySheet::OnCancel();
}

}  // namespace UI
