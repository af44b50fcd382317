#pragma once
// Dialog entries for one distance shown in an edit, in the display distance unit, beside a static
// holding the unit's text: the parts that every such entry shares (showing and hiding its controls
// together, binding them, telling whether the operator changed the text, keeping the text while a
// wizard leaves the page). The registry- and store-bound kinds add loading, validating and
// applying. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/entries/Entry.h"
#include "host/mfc/Ctrls.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace UI {

class CDoubleEntryBase : public CEntry {
 public:
  static constexpr int kMaximumCharacters = 72;

  // validationTextId: the message shown when the value is out of range; decimals: the shown
  // decimals, 0xFFFF for the unit's own.
  CDoubleEntryBase(UINT validationTextId, int editId, int unitsId, std::shared_ptr<CSomethingChanged> changed,
                   int decimals);

  void Show(bool show) override;
  void DoDataExchange(CDataExchange* exchange) override;
  // The edit's text differs from the text it was given when the value was last shown (exact
  // character comparison).
  bool HasChanged() override;
  void SaveState() override;
  void RestoreState() override;
  // Limits the edit's length and writes the unit's text.
  void Initialise(CWnd* dialog) override;

  // Shows the value (metres) in the display unit and remembers the text as shown.
  void ShowValue(double metres);
  // The edit's value in metres, not rounded; 1e308 when the text is empty or not a number.
  double GetCurrentValue() const;
  // The edit's value rounded to the decimals it shows, then in metres; 1e308 as above.
  double GetRoundedValue() const;

  CQM_Edit& GetEdit() { return m_edit; }
  CStatic& GetUnits() { return m_units; }
  UINT GetValidationTextId() const { return m_nValidationTextId; }

 protected:
  CDialogDistanceValueScalerFormatter m_formatter;

 private:
  UINT m_nValidationTextId;
  int m_nEditId;
  int m_nUnitsId;
  CQM_Edit m_edit;
  CStatic m_units;
  std::string m_strShownText;
  std::string m_strSavedText;
  bool m_bSavedModified = false;
};

// The same with a label static that is shown, hidden and bound together with the other two.
class CLabelledDoubleEntry : public CDoubleEntryBase {
 public:
  CLabelledDoubleEntry(UINT validationTextId, int labelId, int editId, int unitsId,
                       std::shared_ptr<CSomethingChanged> changed, int decimals);

  void Show(bool show) override;
  void DoDataExchange(CDataExchange* exchange) override;

  CStatic& GetLabel() { return m_label; }

 private:
  int m_nLabelId;
  CStatic m_label;
};

}  // namespace UI
