#pragma once
// Wizard paging: a chain of entry dialogs shown one after the other. Each page is a modal
// soft-key dialog of its own; going forward keeps the current page open underneath and runs the
// next one modally, so the chain of open pages is the call stack. Values are applied only when
// the last page is finished, for all open pages at once (last page first); Back returns to the
// previous page with its edits intact (its entries restore their saved state); cancelling
// anywhere leaves the whole wizard. The fifth soft key is Back and the sixth forward or Finish;
// a page has four soft keys of its own. UI thread only.
//
// Ownership: the opener builds the chain (AppendPage in order), runs it with RunWizard on the
// first page and deletes the pages, unless the first page owns the following pages.

#include <memory>

#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SmartDialog.h"

namespace UI {

// Resources of the wizard's own soft keys.
constexpr UINT kWizardForwardBitmap = 20215;
constexpr UINT kWizardBackBitmap = 20216;
constexpr UINT kWizardBackCaption = 20212;
constexpr UINT kWizardFinishCaption = 20213;

class CWizardPage : public CSmartDialog<CWizardPage, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  // Where the page stands in the wizard, which sets its fifth and sixth soft keys.
  enum ENavigationState {
    eNavigationNextNoBack = 0,  // a later page follows, no Back (the first page)
    eNavigationLastWithBack = 1,
    eNavigationNextWithBack = 2,
    eNavigationLastNoBack = 3,  // a single page
  };
  // What Run answers.
  enum ERunResult {
    eRunBack = 0,
    eRunCancelled = 1,
    eRunCompleted = 2,
  };
  // What RunWizard answers.
  enum EWizardResult {
    eWizardFinished = 1,
    eWizardBackFromFirst = 2,
    eWizardCancelled = 3,
  };

  // changed: the page's change callback, may be null.
  explicit CWizardPage(UINT dialogId, std::shared_ptr<CSomethingChanged> changed = nullptr);
  ~CWizardPage() override;

  // Links the page after the last page of this page's chain; answers this page, for chaining.
  CWizardPage& AppendPage(CWizardPage* page);
  // When set, the page deletes the page after it (and so the rest of the chain) when it goes.
  void SetOwnsFollowingPages(bool owns) { m_bOwnsFollowingPages = owns; }

  // Runs the wizard from this page (EWizardResult).
  virtual int RunWizard();
  // Runs this page, or the first included page from here on (ERunResult). first: the page is the
  // first of the wizard and so has no Back.
  virtual int Run(bool first);
  // True when no page after this one is included.
  virtual bool IsLastPage();
  // A page that is not wanted in the current configuration answers false and is skipped.
  virtual bool IsIncluded() { return true; }

  // Shows or removes the forward arrow on the sixth soft key; while it is removed the sixth soft
  // key and Enter do nothing. Pages that wait for a condition hide it until the condition holds.
  void SetForwardArrow(bool shown);
  bool IsForwardArrowShown() const { return m_bForwardArrowShown; }

  int GetNavigationState() const { return m_nNavigationState; }
  bool IsShown() const { return m_bShown; }
  // Whether an entry had changed when the page was last left or confirmed.
  bool IsChanged() const { return m_bChanged; }
  CWizardPage* GetNextPage() const { return m_pNextPage; }
  CWizardPage* GetPreviousPage() const { return m_pPreviousPage; }

  void OnOK() override;
  void OnCancel() override;
  void SoftkeyPressed(int position) override;
  void SoftkeyReleased(int position) override;
  void OnAfterInit() override;

 protected:
  void OnAllProceeded() override;

 private:
  void Back();
  // Asks every entry to save its state and answers whether any has changed (stopping at the
  // first that has).
  bool SaveStatesAndCheckChanged();
  // From this page's changed flag along the following pages: asks the operator when one is set.
  // True when the wizard may let the edits go.
  bool MayAbandonChangesFromHere();
  bool MayUseSoftkey(int position);
  void SetUpWizardSoftkeys();
  void ShowForwardKey();
  std::shared_ptr<CQM_SoftkeyButton> Button(int position);

  int m_nNavigationState = eNavigationNextNoBack;
  bool m_bOwnsFollowingPages = false;
  bool m_bForwardArrowShown = true;
  CWizardPage* m_pNextPage = nullptr;
  CWizardPage* m_pPreviousPage = nullptr;
  bool m_bShown = false;
  bool m_bChanged = false;
};

}  // namespace UI
