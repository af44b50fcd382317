#pragma once
// A soft-key property sheet whose pages are entry dialogs: each soft key shows one page, and OK
// validates, applies and reports all pages together. A page's own OK only checks that its
// entries may proceed; the sheet asks its pages through QuerySiblings:
//   0: 1 when the page has changes;      1: 1 when the page may be cancelled;
//   2: 1 when an entry refuses to proceed; 3: apply every entry (0);  4: report changes (0);
//   any other kind: 1.
// Esc closes the sheet only when every page may be cancelled (a page whose device operation runs
// keeps the sheet open), asking first when something was edited. UI thread only; the pages
// belong to the caller.

#include <memory>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/entries/SmartDialog.h"

namespace UI {

// What the entry dialog needs of the page it stands on inside a sheet: the sheet's soft keys.
class CEntryPropertyPage : public CQM_PropertyPage {
 public:
  CEntryPropertyPage(UINT dialogId, CWnd* /*parent*/) : CQM_PropertyPage(dialogId) {}
  virtual void SoftkeyPressed(int) {}
  virtual void SoftkeyReleased(int) {}
  CSoftkeyButtonArray* GetSoftkeyButtons() { return m_pSheet ? &m_pSheet->GetSoftkeyButtons() : nullptr; }
};

class CPropertySheet : public CQM_SoftkeyPropertySheet {
 public:
  class CPage : public CSmartDialog<CPage, CEntryPropertyPage> {
   public:
    explicit CPage(UINT dialogId, std::shared_ptr<CSomethingChanged> changed = nullptr)
        : CSmartDialog(dialogId, std::move(changed)) {}
    // Whether the page is added to a sheet.
    virtual bool IsAdded() { return true; }

    // The sheet has asked every page and applied them: the page itself does nothing more.
    void OnOK() override {}
    LRESULT OnQuerySiblings(WPARAM kind, LPARAM) override;
  };

  // captionId: the sheet's title; changed: told once after an OK that applied changes.
  CPropertySheet(UINT captionId, CWnd* parent, std::shared_ptr<CSomethingChanged> changed = nullptr);

  // A page that is added gets the soft key at the next position, captioned with the string.
  CPropertySheet& AddPage(CPage* page, UINT captionId);

  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int position) override { SetActivePage(position); }

 private:
  std::shared_ptr<CSomethingChanged> m_pChanged;
};

}  // namespace UI
