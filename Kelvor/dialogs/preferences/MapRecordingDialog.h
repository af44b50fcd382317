#pragma once
// "Map Recording": what the machine maps while it works (passes, ripped area, elevations, radio
// coverage, cut/fill, compaction values or measured points) and the parameters of the chosen
// mode. Every choice is held until OK, which checks the parameters, writes what changed and
// announces it (configuration changes 1, 21 and 27, the device configuration change 1 with the
// target compaction value); Esc asks before dropping a change. Soft key 1 opens the map recording
// options, soft key 6 the reset of the highlighted mode's map. UI thread only.

#include <array>
#include <functional>
#include <map>
#include <memory>

#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "host/mfc/Ctrls.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/dialog/RegistryDoubleEntry.h"
#include "settings/registry/Registry.h"

namespace preferences {

struct SMapRecordingFacts {
  std::function<bool(int)> m_optionEnabled;         // null: every option on
  std::function<unsigned int(int)> m_softkeyState;  // null: 0
  bool m_bRipperMapping = false;                    // the machine has the ripper-mapping capability
  bool m_bMastSensor1Or2 = false;
  // The openers of the map recording options and of the reset dialog of a mode (the program's).
  std::function<void()> m_openOptions;
  std::function<void(int mode)> m_openReset;
};
SMapRecordingFacts ReadMapRecordingFacts();

// The ripper's entries are in the machine dimensions and its width is not 0.
bool HasRipper();

class CCoverageDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1060;
  static constexpr int kTree = 20553, kDescription = 20589, kWarning = 4060;
  static constexpr int kPassesLabel = 627, kPassesEdit = 661;
  static constexpr int kTargetLabel = 630, kTargetEdit = 663;
  static constexpr int kLiftLabel = 632, kLiftEdit = 665, kLiftUnit = 667;
  static constexpr int kRipperLabel = 629, kRipperEdit = 648, kRipperUnit = 662;
  static constexpr int kMinimumLabel = 633, kMinimumChoice = 666, kMinimumLabel7 = 634, kMinimumChoice7 = 668;
  static constexpr int kPointsLabel = 631, kPointsChoice = 3522;
  static constexpr int kOptionsKey = 0, kResetKey = 5;
  static constexpr int kRecordPoints = 8;

  explicit CCoverageDialog(SMapRecordingFacts facts = ReadMapRecordingFacts());
  ~CCoverageDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The modes in the tree, in tree order.
  const std::vector<int>& GetListedModes() const { return m_modes; }
  int GetMode() const { return m_nMode; }
  // Highlights a listed mode as the operator would (with the checks of leaving the current one);
  // false when the mode stays where it was.
  bool HighlightMode(int mode);

 private:
  void Refresh();
  void RememberChoices();
  bool ValidateRipperWidth();
  bool AnythingChanged();
  int Choice(int id) const;
  void SetChoice(int id, int value);

  SMapRecordingFacts m_facts;
  std::vector<int> m_modes;
  std::map<int, HTREEITEM> m_items;
  CTreeCtrl m_tree;
  CQM_Edit m_passes;
  CQM_Edit m_target;
  CQM_Edit m_ripper;
  std::unique_ptr<UI::CCheckedLabelledDoubleEntry<CRegistry, CRegEntryID>> m_pLift;
  CDialogDistanceValueScalerFormatter m_formatter;
  bool m_bHasRipper = false;
  int m_nStoredMode = 0;
  int m_nMode = 0;
  // The choices held until OK: the two minimum-elevation flags and the points display.
  bool m_bTerrainMinimum = false;
  bool m_bCutFillMinimum = false;
  int m_nPointsDisplay = 0;
  std::string m_strPassesShown;
  std::string m_strTargetShown;
  bool m_bInitialised = false;
  bool m_bReselecting = false;
};

}  // namespace preferences
