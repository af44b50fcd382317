#pragma once
// "Tindrell Settings": every numeric setting of the blade-control engine (the store's
// "Machine.GNC." keys) in one list, each edited in place and written on OK in one change set,
// within its key's hard limits. "Reset Tindrell" sets every engine key back to its default and
// closes the dialog, dropping what was edited in the list. UI thread only.

#include <memory>

#include "Kelvor/dialogs/service/CustomListAndEdit.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "settings/KeyID.h"

namespace service {

class CTindrellSettingsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4451;
  static constexpr int kList = 20547;
  static constexpr int kEdit = 539;
  static constexpr int kLabel = 20588;
  static constexpr int kUnit = 313;
  static constexpr int kResetKey = 2;
  static constexpr unsigned kChangedEvent = 79;
  static constexpr unsigned kResetEvent = 80;
  static constexpr UINT kRangeText = 24462;
  static constexpr char kPattern[] = "Machine.GNC.*";

  // One engine key as a row's setting: read rounded to 5 decimals; a value is taken only when it
  // is a number within the key's hard limits.
  class CAppSettingObject : public UI::CCustomListAndEdit::CCheckedSetting {
   public:
    explicit CAppSettingObject(store::CKeyID<double> key) : m_key(key) {}
    void Set(double value, UI::CSettingsChangeSet& changeSet) override;
    double Get() override;
    CLimits GetLimits() override;
    bool IsValid(double value) override;

   private:
    store::CKeyID<double> m_key;
  };

  // The dialog over the engine keys found now (it may have no rows).
  CTindrellSettingsDialog();

  UI::CCustomListAndEdit& GetEntry() { return *m_pEntry; }
  // Every engine key back to its default, change 80, and the dialog ends with OK.
  void Reset();

 private:
  UI::CCustomListAndEdit* m_pEntry = nullptr;
};

// Opens the dialog, or tells the operator that the engine has no settings yet.
INT_PTR RunTindrellSettingsDialog();

}  // namespace service
