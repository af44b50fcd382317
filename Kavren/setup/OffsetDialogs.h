#pragma once
// The design offsets the operator sets from the run screen: the vertical offset (above or below
// the design), the horizontal offset (right or left of the guidance line), the slope offset and,
// on kerb-and-gutter machines, the mould pitch offset. DisplayOffsetSelectionDialog lists the
// kinds that apply to the machine; each kind opens a COffsetDialog that edits one number with
// soft keys for the side, stepping and zero, and writes its setting only on OK. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/units/Utilities.h"
#include "settings/KeyID.h"

namespace setup {

class COffsetEditEntry;
class COffsetLabelEntry;

class COffsetDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 3;
  static constexpr int kNote = 163, kEdit = 167, kUnit = 165, kSign = 161;

  explicit COffsetDialog(int changeCode);

  void OnAfterInit() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The dialog's replacement for a soft key already placed.
  using UI::CStandaloneDialog::SetSoftkey;
  void ReplaceSoftkey(unsigned position, std::unique_ptr<UI::CSoftkeyEntry> entry) {
    SetSoftkey(position, std::move(entry));
  }

  class COffsetValue* m_pValue = nullptr;
};

class COffsetEditEntry : public UI::CEntry {
 public:
  COffsetEditEntry(int decimals, bool isSigned) : m_nDecimals(decimals), m_bSigned(isSigned) {}
  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  // The value with the entry's decimals, the caret at the end.
  void ShowValue(double value);
  void SetDecimals(int decimals) { m_nDecimals = decimals; }
  int GetDecimals() const { return m_nDecimals; }
  // True while ShowValue writes the edit: its own change notice is no typing.
  bool IsWriting() const { return m_bWriting; }

 private:
  int m_nDecimals;
  bool m_bSigned;
  bool m_bWriting = false;
  std::string m_strShown;
  CQM_Edit m_edit;
};

// Control 161 as the text of the value's sign.
class COffsetLabelEntry : public UI::CEntry {
 public:
  COffsetLabelEntry(std::string zero, std::string positive, std::string negative)
      : m_strZero(std::move(zero)), m_strPositive(std::move(positive)), m_strNegative(std::move(negative)) {}
  virtual void UpdateText(double value, int sign);

 protected:
  const std::string& Pick(double value, int sign) const;

 private:
  std::string m_strZero, m_strPositive, m_strNegative;
};

// Control 161 as an icon code chosen by the sign, drawn by the icon static.
class CIconOffsetLabelEntry : public COffsetLabelEntry {
 public:
  using COffsetLabelEntry::COffsetLabelEntry;
  void DoDataExchange(CDataExchange* exchange) override;
  void UpdateText(double value, int sign) override;

 private:
  CIconStatic m_icon;
};

class COffsetValue : public UI::CEntry {
 public:
  static constexpr double kNone = 1e308;

  COffsetValue(store::CKeyID<double> key, int decimals, double limit, bool isSigned, COffsetEditEntry& edit,
               COffsetLabelEntry& label);

  void SetValue(double value, bool rewrite);
  void ToggleSign();
  // Typed text that is no number: OK refuses it until the value is set again.
  void SetTypedInvalid() { m_bTypedInvalid = true; }

  bool CanProceed() override;
  bool HasChanged() override { return m_bModified; }

  double GetValue() const { return m_dValue; }
  int GetSign() const { return m_nSign; }
  int GetDecimals() const { return m_nDecimals; }
  double GetLimit() const { return m_dLimit; }
  bool IsSigned() const { return m_bSigned; }
  COffsetEditEntry& GetEdit() { return m_edit; }

 protected:
  // The stored value in display units, shown.
  void Load(double displayValue);

  store::CKeyID<double> m_key;
  int m_nDecimals;
  double m_dValue = kNone;
  int m_nSign = 1;
  double m_dLimit;
  bool m_bSigned;
  bool m_bModified = false;
  bool m_bTypedInvalid = false;
  COffsetEditEntry& m_edit;
  COffsetLabelEntry& m_label;
};

class CDistanceOffsetValue : public COffsetValue {
 public:
  CDistanceOffsetValue(store::CKeyID<double> key, const CDistanceUnitsDescriptor& units, double limitMetres,
                       bool isSigned, COffsetEditEntry& edit, COffsetLabelEntry& label);
  void Initialise(CWnd* dialog) override;
  void Apply() override;
  void SetUnits(const CDistanceUnitsDescriptor& units);
  const CDistanceUnitsDescriptor& GetUnits() const { return m_units; }

 private:
  CDistanceUnitsDescriptor m_units;
  double m_dLimitMetres;
};

class CAngleOffsetValue : public COffsetValue {
 public:
  CAngleOffsetValue(store::CKeyID<double> key, COffsetEditEntry& edit, COffsetLabelEntry& label);
  void Initialise(CWnd* dialog) override;
  void Apply() override;

 private:
  CSlopeValueScaler m_scaler;
};

class CIncrSoftkeyEntry : public UI::CSoftkeyEntry {
 public:
  // caption: a "%s" caption the formatted increment fills, or empty for "+ 0.1" or "-0.1".
  CIncrSoftkeyEntry(COffsetValue& value, double increment, int decimals, std::string caption = {});
  void Released(CWnd& dialog) override;
  void SetIncrement(double increment, int decimals);
  std::string BuildCaption() const;

 private:
  COffsetValue& m_value;
  double m_dIncrement;
  int m_nDecimals;
  std::string m_strCaption;
};

class CSetZeroSoftkeyEntry : public UI::CSoftkeyEntry {
 public:
  CSetZeroSoftkeyEntry(COffsetValue& value, int decimals);
  void Released(CWnd& dialog) override;
  void SetDecimals(int decimals) { m_nDecimals = decimals; }
  std::string BuildCaption() const;

 private:
  COffsetValue& m_value;
  int m_nDecimals;
};

class CToggleSignSoftkeyEntry : public UI::CSoftkeyEntry {
 public:
  CToggleSignSoftkeyEntry(COffsetValue& value, std::string caption, UINT picture)
      : UI::CSoftkeyEntry(std::move(caption), picture, 0), m_value(value) {}
  void Released(CWnd& dialog) override;

 private:
  COffsetValue& m_value;
};

// The vertical dialog's feet and inches on imperial units.
class CImperialOffsetUnitEntry : public UI::CEntry {
 public:
  CImperialOffsetUnitEntry(int baseKind, bool startInInches, CDistanceOffsetValue& value, CIncrSoftkeyEntry& up,
                           CIncrSoftkeyEntry& down, CSetZeroSoftkeyEntry& zero);
  void ToggleUnit();
  void ApplyUnit();
  bool HasChanged() override;
  void Apply() override;
  const CDistanceUnitsDescriptor& GetCurrent() const { return m_current; }

 private:
  CDistanceUnitsDescriptor m_base;
  CDistanceUnitsDescriptor m_current;
  bool m_bInitialInches;
  CDistanceOffsetValue& m_value;
  CIncrSoftkeyEntry& m_up;
  CIncrSoftkeyEntry& m_down;
  CSetZeroSoftkeyEntry& m_zero;
};

class CToggleImperialUnitSoftkeyEntry : public UI::CSoftkeyEntry {
 public:
  explicit CToggleImperialUnitSoftkeyEntry(CImperialOffsetUnitEntry& unit);
  void Released(CWnd& dialog) override;
  std::string BuildCaption() const;

 private:
  CImperialOffsetUnitEntry& m_unit;
};

// Each builds its dialog, runs it modally and returns its result.
INT_PTR ShowVerticalOffsetDialog();
INT_PTR ShowHorizontalOffsetDialog();
INT_PTR ShowSlopeOffsetDialog();
INT_PTR ShowMoldPitchOffsetDialog();
// The list of offset kinds; OK opens the chosen kind's dialog and the list stays.
void DisplayOffsetSelectionDialog();

}  // namespace setup
