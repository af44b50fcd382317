#pragma once
// The pages of the machine configuration wizard, as logic without windows: each page knows its
// heading, its choices (list pages), whether it applies to the machine described so far (and the
// record values that go with it when it does not), what it stores, and its summary lines. The
// page dialog (MachineConfigurationPageDialog.h) shows a page and works on its state; tests work
// on the same state without windows. UI thread.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/wizard/MachineConfigurationPage.h"

constexpr int kNoPicture = INT_MAX;  // a mounting choice without a picture of its own

struct SMC_Choice {
  int m_nValue = 0;
  std::string m_strText;
  int m_nPicture = kNoPicture;
};

// A page that offers a list of choices.
class CMC_EnumBaseDialog : public CMC_PageBase {
 public:
  using CMC_PageBase::CMC_PageBase;
  void InitialisePage() override;
  void StoreSelection() override { Store(GetSelectedChoice()); }
  // Summary: heading and the text of the record's value (empty when not offered).
  void AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) override;

  void AddChoice(const std::string& text, int value, bool hidden = false);
  // Selects the first choice of that value, else the first choice.
  void SelectChoice(int value);
  // The selected choice's value; -1 (logged) when nothing is selected.
  int GetSelectedChoice() const;
  void SetSelectedIndex(int index) { m_nSelected = index; }
  int GetSelectedIndex() const { return m_nSelected; }
  const std::vector<SMC_Choice>& GetChoices() const { return m_choices; }
  // The text the page offers for a value ("" when it offers none).
  std::string TextOfValue(int value);

 protected:
  virtual void FillChoices() = 0;
  virtual int CurrentValue() = 0;
  virtual void Store(int value) = 0;

  std::vector<SMC_Choice> m_choices;
  int m_nSelected = -1;
};

// The machine type's own drawing of a mounting picture (the mainfall sensor on a grader, a
// compactor, a mill or another machine than a dozer); a picture without one comes back unchanged.
uint32_t GetMountingPictureForMachine(uint32_t picture, int machineType);

// Mounting pages: a list with a picture of the selected mounting.
class CMC_SensorMountingBase : public CMC_EnumBaseDialog {
 public:
  using CMC_EnumBaseDialog::CMC_EnumBaseDialog;
  EMC_PageKind GetKind() const override { return EMC_PageKind::eMounting; }
  // The picture of the selected choice (position 0's when it has none of its own).
  int GetSelectedPicture() const;
  virtual std::string GetInstruction() const = 0;
};

// The machine name page.
class CMC_MachineNameDialog : public CMC_PageBase {
 public:
  using CMC_PageBase::CMC_PageBase;
  const char* GetClassName() const override { return "CMC_MachineNameDialog"; }
  EMC_PageKind GetKind() const override { return EMC_PageKind::eName; }
  std::string GetTitle() const override { return "Machine Name"; }
  void InitialisePage() override;
  void AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) override;
  void StoreSelection() override;
  bool MayGoOn() override;

  // The edit keeps blanks, A to Z and 0 to 9, at most 20 characters.
  void SetText(const std::string& text);
  const std::string& GetText() const { return m_strText; }

 private:
  std::string m_strText;
};

// The fixed sensors page: five check items with locks and combination rules.
class CMC_FixedSensorsDialog : public CMC_PageBase {
 public:
  enum EItemState { eNotTicked = 0, eTicked = 2, eLocked = 6, eNotOffered = -1 };
  enum EItem { eBladeSlope = 0, eBladeRotation, eBladePitch, eMainfall, eBladeOnGround, eItemCount };

  using CMC_PageBase::CMC_PageBase;
  const char* GetClassName() const override { return "CMC_FixedSensorsDialog"; }
  EMC_PageKind GetKind() const override { return EMC_PageKind::eFixedSensors; }
  std::string GetTitle() const override { return "Fixed Sensors"; }
  void InitialisePage() override;
  bool IsApplicable() override;
  void AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) override;
  void StoreSelection() override;
  bool MayGoOn() override { return m_bValid; }

  std::string ItemText(int item) const;
  int GetState(int item) const { return m_states[item]; }
  // Soft key 1: toggles the item unless it is locked or not offered; validates.
  void Toggle(int item);
  bool IsValid() const { return m_bValid; }

 private:
  // The state each item starts in from the record (eNotOffered when not offered).
  int OfferedState(int item);
  void Validate();
  bool Fitted(int item) const { return m_states[item] == eTicked || m_states[item] == eLocked; }

  int m_states[eItemCount] = {eNotOffered, eNotOffered, eNotOffered, eNotOffered, eNotOffered};
  bool m_bValid = true;
};

// The auto controls range limit page.
class CMC_ControlsRangeLimitDialog : public CMC_PageBase {
 public:
  using CMC_PageBase::CMC_PageBase;
  const char* GetClassName() const override { return "CMC_ControlsRangeLimitDialog"; }
  EMC_PageKind GetKind() const override { return EMC_PageKind::eRangeLimit; }
  std::string GetTitle() const override { return "Auto Controls Range Limit"; }
  void InitialisePage() override;
  bool IsApplicable() override;
  void AddSummaryLines(CSummaryLines* labels, CSummaryLines* values) override;
  void StoreSelection() override;
  bool MayGoOn() override;

  void SetText(const std::string& text) { m_strText = text; }
  const std::string& GetText() const { return m_strText; }
  // Soft key 2: the model's default.
  void ShowDefault();
  std::string GetUnitText() const;
  double GetDefault() const { return m_dDefault; }

 private:
  double Factor() const;
  int Decimals() const;
  std::string Format(double metres) const;

  std::string m_strText;
  double m_dDefault = 999;
};

class CMC_FinishDialog : public CMC_PageBase {
 public:
  using CMC_PageBase::CMC_PageBase;
  const char* GetClassName() const override { return "CMC_FinishDialog"; }
  EMC_PageKind GetKind() const override { return EMC_PageKind::eFinish; }
  std::string GetTitle() const override { return "Finished!"; }
  bool IsInSummary() override { return false; }
  void StoreSelection() override {}
  static const char* Text() { return "Machine settings are now complete.\n\nPlease check the machine dimensions."; }
};

// The machine type's name as the type page offers it ("" for a code it does not know).
std::string MachineTypeWizardName(int machineType, int brand);
