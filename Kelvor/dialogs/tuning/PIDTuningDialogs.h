#pragma once
// The blade-control loop's tuning dialogs: the proportional and derivative gains of the lift and
// tilt controllers, the common deadbands and minimum speeds, and the Smith-predictor latencies.
// Each is one table of fields over the settings: an edit per value, six soft keys that step the
// focused value ("Half", "Double", "+10", "-10", "+1", "-1"), and OK, which writes only the
// fields whose text the operator changed, after refusing any value outside its entry's range
// with the parameter value box, and then announces configuration change 42. Cancel writes
// nothing. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

namespace tuning {

enum class EFieldKind { eUnsigned, eSigned, eDecimal };

struct CTuningField {
  int m_nControl = 0;
  int m_nLabel = 0;  // the label's control
  std::string m_strLabel;
  ESection m_section = ESection::eControls;
  // The first is shown; OK stores the value into each.
  std::vector<const CRegEntryID*> m_keys;
  EFieldKind m_kind = EFieldKind::eUnsigned;
  double m_dMin = 0, m_dMax = 0;
  int m_nDecimals = 0;  // shown and stored with these decimals (0: an integer)
  bool m_bCaretAtStart = false;
  // Set to 0 right after this field is stored (the grader's dynamic derivative gains).
  std::vector<const CRegEntryID*> m_zeroAfter;
};

struct CTuningPage {
  UINT m_nDialogId = 0;
  std::string m_strCaption;
  std::vector<CTuningField> m_fields;
  std::vector<int> m_hiddenControls;  // the fields left out and their labels
};

struct CTuningFacts {
  bool m_bGrader = false;  // grader or milling machine
  int m_nMastSensorType = 0;
  int m_nQYJType = 1;
};
CTuningFacts ReadTuningFacts();

// The page of a dialog name the configuration menu gives; none for another name.
std::optional<CTuningPage> MakeTuningPage(const std::string& dialog, const CTuningFacts& facts);

// A soft key's step of an integer value (index 0 "Half" to 5 "-1"); "-10" and "-1" stop at 0.
int StepTuningValue(int index, int value);

// The configuration change that the users of these values reload on.
inline constexpr int kTuningChanged = 42;

class CPIDTuningDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  // The parameter value box's text (%1 lowest, %2 highest).
  static constexpr UINT kRangeErrorText = 24161;

  CPIDTuningDialog(CTuningPage page, CWnd* parent);
  ~CPIDTuningDialog() override;

  void OnAfterInit() override;
  void OnOK() override;
  void SoftkeyReleased(int index) override;

  const CTuningPage& GetPage() const { return m_page; }
  CQM_Edit* GetEdit(int control);

 private:
  std::string ShownText(const CTuningField& field) const;

  CTuningPage m_page;
  std::vector<std::unique_ptr<CQM_Edit>> m_edits;
  std::vector<std::string> m_opening;
};

// Runs the page of the menu's dialog name; false when the name is none of them.
bool RunTuningDialog(const std::string& dialog, CWnd* parent, INT_PTR* result);

}  // namespace tuning
