#pragma once
// The set-up menu's two bucket dialogs. "Bucket Selection" lists the stored buckets, makes the
// chosen one current and, through its soft keys, runs the bucket wizard to modify or create a
// bucket, or deletes one; with no bucket stored it runs the wizard for the first one at once.
// "Bucket Focus" chooses the point across the bucket that is guided to (left tip, centre, right
// tip); a change re-selects the vertical guidance sensors for it in the same revision and is
// announced. UI thread.

#include <memory>

#include "Kelvor/wizard/BucketSelection.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/ListBoxEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "settings/RegKey.h"
#include "settings/dialog/ListBoxIntSettingPolicy.h"
#include "settings/registry/Registry.h"

class CSelectExcavatorBucketDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 84;
  static constexpr int kList = 585;

  // wizard: runs the bucket wizard (the real pages unless a test stands in).
  explicit CSelectExcavatorBucketDialog(CWnd* parent = nullptr,
                                        CBucketSelection::WizardRunner wizard = RunBucketWizard);

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int position) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CBucketSelection& GetSelection() { return m_selection; }

 private:
  void ShowList();
  void ReadSelection();

  CBucketSelection m_selection;
  bool m_bHandling = false;
};

// The focus list: a list box bound to the byte setting "BladeFocus".
using CFocusListEntry =
    UI::CListBoxEntry<CRegistry, CRegEntryID, UI::ListBoxIntSettingPolicy<CRegistry, CRegEntryID, unsigned char>>;

class CBucketFocusDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4402;
  static constexpr int kList = 598;

  CBucketFocusDialog();
  CFocusListEntry& GetList() { return *m_pList; }

 private:
  CFocusListEntry* m_pList = nullptr;
};

// Builds the focus dialog and runs it modally.
INT_PTR ShowBucketFocusDialog();
