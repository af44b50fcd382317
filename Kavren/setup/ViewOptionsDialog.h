#pragma once
// The on/off options of one view: "Plan View" (rotation and auto-pan) and "Configure Profile
// View" (reversal). The options stand in a tick-cross tree in the order of their names, the
// description of the highlighted one beside it; the soft key flips the highlighted option. OK
// writes every option's key as 1 or 0 and, once any option was flipped, announces the view's
// configuration change (38 plan view, 39 profile view). UI thread only.

#include <memory>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/controls/TickCrossList.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "host/mfc/Ctrls.h"
#include "settings/KeyID.h"

namespace ConfigureViewDialogs {

struct CViewOption {
  int m_nName;
  int m_nDescription;
  store::CKeyID<int> m_key;
};

class CViewOptions : public UI::CEntry {
 public:
  static constexpr int kTree = 20273, kDescription = 20274;
  CViewOptions(std::vector<CViewOption> options, int changeCode);
  ~CViewOptions() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  bool HasChanged() override { return m_bChanged; }
  void Apply() override;

  void Toggle();
  void ShowDescription();
  CTreeCtrl& GetTree() { return m_tree; }

 private:
  std::vector<CViewOption> m_options;
  bool m_bChanged = false;
  CTreeCtrl m_tree;
  CQM_ImageList m_images;
  std::unique_ptr<UI::CTickCrossList> m_pItems;
};

class CViewOptionsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 20272;
  CViewOptionsDialog(std::vector<CViewOption> options, int changeCode, UINT caption);
  void OnAfterInit() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CViewOptions& GetOptions() { return *m_pOptions; }

 private:
  CViewOptions* m_pOptions = nullptr;
};

void ShowPlanViewOptions();
void ShowProfileViewOptions();

}  // namespace ConfigureViewDialogs
