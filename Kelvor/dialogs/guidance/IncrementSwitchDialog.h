#pragma once
// The increment switch adjustment: how far one press of the machine's increment switch moves the
// vertical offset, the target cross slope (or blade slope) or the horizontal offset. Which rows
// the dialog offers follows the machine and the vertical guidance methods its sensors allow; a
// row's edit, while it has the focus, offers its default step on soft key 6. OK checks and writes
// every row and announces configuration change 18 for each value that changed; Esc writes
// nothing. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "settings/dialog/NumericEditEntries.h"

namespace guidance {

// The machine facts the rows follow.
struct SIncrementSwitchMachine {
  bool m_bDozer = false;
  bool m_bNoMastSensor = false;
  // The increment switch steps the horizontal offset instead of the vertical one.
  bool m_bHorizontalOffsetMachine = false;
  // The machine measures the cross slope rather than the blade slope.
  bool m_bCrossSlopeMachine = false;
  // Method 7 (slope alone) or 8 (lift and slope) is possible with the installed sensors.
  bool m_bSlopeMethodPossible = false;
  // The vertical guidance method in force is 8.
  bool m_bLiftAndSlopeMethod = false;
  int m_nDistanceUnits = 1;
  int m_nCrossSlopeUnits = 1;
};
SIncrementSwitchMachine ReadIncrementSwitchMachine();

class CChangeVerticalOffsetAdjustmentDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 60;
  static constexpr int kFirstDescription = 125, kFirstLabel = 899, kFirstEdit = 333, kFirstUnit = 122;
  static constexpr int kSecondDescription = 129, kSecondLabel = 854, kSecondEdit = 334, kSecondUnit = 124;
  static constexpr int kDefaultKey = 5;

  // Announces configuration change 18 once an entry has written a changed value.
  class CConfigurationChange : public UI::CSomethingChanged {
   public:
    void Changed() override;
  };

  explicit CChangeVerticalOffsetAdjustmentDialog(const SIncrementSwitchMachine& machine = ReadIncrementSwitchMachine());
  ~CChangeVerticalOffsetAdjustmentDialog() override;

  // The edits' focus notifications reach their rows' default keys.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* message) override;
  // Soft key 6 shows "Default" and the text, and writes the text into the edit when pressed; or is blank.
  void ShowDefaultKey(int editId, const std::string& text);
  void BlankDefaultKey();

 private:
  class CIncrementValueFocus;
  class CSetIncrementDefault;
  void AddRow(int row, UINT description, UINT label, std::unique_ptr<UI::CDoubleEntryBase> entry,
              const std::string& defaultText);

  std::shared_ptr<CConfigurationChange> m_pChange;
  std::unique_ptr<CIncrementValueFocus> m_pFocus[2];
  UI::CDoubleEntryBase* m_pEntries[2] = {nullptr, nullptr};
};

}  // namespace guidance
