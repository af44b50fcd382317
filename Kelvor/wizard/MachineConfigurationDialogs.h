#pragma once
// The windows of the machine configuration wizard: one soft-key page dialog that shows any page
// of the chain (list, name edit, range limit edit, finish text, and on templates of their own the
// sensor mountings with the picture of the chosen one and the fixed sensors as a tree of check
// boxes), the host that runs the pages as nested modal dialogs, and the summary screen that the
// set-up menu's "Machine Settings" item opens, from which F6 runs the wizard. UI thread.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/wizard/MachineConfigurationWizard.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "host/mfc/Ctrls.h"

class CConfigMenuServices;

class CMachineConfigurationPageDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1093;
  static constexpr int kHeading = 20587;
  static constexpr int kList = 20547;
  static constexpr int kNote = 538;
  static constexpr int kEdit = 4322;
  static constexpr int kUnitText = 3488;
  static constexpr int kText = 909;
  // The sensor mounting pages' own template: the choices beside the picture of the chosen one.
  static constexpr UINT kMountingDialogId = 4405;
  static constexpr int kPicture = 4403;
  static constexpr int kInstruction = 4404;
  static constexpr UINT kMountingOpeningPicture = 4143;  // shown until the page has chosen
  // The fixed sensors page's own template: the sensors as a tree, ticked with soft key 1.
  static constexpr UINT kSensorsDialogId = 1095;
  static constexpr int kSensorTree = 813;
  static constexpr int kSensorNote = 6006;
  static constexpr UINT kCheckStrip = 20280;
  static constexpr UINT kTickBitmap = 20281;

  CMachineConfigurationPageDialog(CMachineConfigurationWizard& wizard, int index, CWnd* parent);

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int GetIndex() const { return m_nIndex; }
  CTreeCtrl& GetSensorTree() { return m_tree; }
  // The picture a mounting page shows (0 before it shows one).
  UINT GetShownPicture() const { return m_nShownPicture; }

 private:
  void ShowPage();
  void ReadControls();
  void BuildSensorTree();
  void UpdateTickKey();
  void ToggleSelectedSensor();
  void UpdateForwardKey();
  void SetSoftkey(int index, const std::string& caption, UINT bitmap);
  int NoteId() const;
  // A mounting page: shows the picture of the selected choice, the machine's own where it has one.
  void ShowMountingPicture();
  void ShowPicture(UINT id);

  CMachineConfigurationWizard& m_wizard;
  int m_nIndex;
  bool m_bHandling = false;  // a soft key or Esc is being handled
  CTreeCtrl m_tree;          // the fixed sensors page's tree; item data: the item number
  CQM_ImageList m_checkImages;
  bool m_bTreeBuilt = false;      // once built, the tree's items can no longer be collapsed
  CBitmapFloatingPage m_picture;  // a mounting page's picture
  UINT m_nShownPicture = 0;
};

// Runs the pages as modal dialogs nested in one another.
class CMachineConfigurationDialogHost : public CMachineConfigurationPageHost {
 public:
  explicit CMachineConfigurationDialogHost(CWnd* parent) : m_pParent(parent) {}
  int RunPage(CMachineConfigurationWizard& wizard, int index) override;
  void HideAllPages() override;

 private:
  CWnd* m_pParent;
  std::vector<CMachineConfigurationPageDialog*> m_open;
};

class CMachineConfigurationSummary : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1091;
  static constexpr int kHeading = 20587;
  static constexpr int kList = 20547;
  static constexpr int kNote = 538;

  CMachineConfigurationSummary(CConfigMenuServices& services, CWnd* parent = nullptr);
  ~CMachineConfigurationSummary() override;

  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void Refresh();
  void LogSettings(const std::string& heading);

  CMachineConfigurationWizard& GetWizard() { return *m_pWizard; }
  const CSummaryLines& GetLabels() const { return m_labels; }
  const CSummaryLines& GetValues() const { return m_values; }

 private:
  std::unique_ptr<CMachineConfigurationWizard> m_pWizard;
  std::unique_ptr<CMachineConfigurationDialogHost> m_pHost;
  CTwoColumnListBox m_list;
  CSummaryLines m_labels;
  CSummaryLines m_values;
};
