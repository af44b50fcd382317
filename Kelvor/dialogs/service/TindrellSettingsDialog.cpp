/*
 * Lists the store's floating-point engine keys, one row per key, and lets each row read and write
 * its key through a small setting object. Edits travel through Set into the dialog's change set.
 * Reset goes round that path: it puts the keys back directly, announces it and ends the dialog.
 * The run function looks for keys first, so the dialog is not built for an empty store.
 */
#include "Kelvor/dialogs/service/TindrellSettingsDialog.h"

#include <cmath>
#include <string>

#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "settings/AppSettings.h"
#include "settings/dialog/PublishOnceOnChange.h"
#include "settings/dialog/ToolkitChangeSet.h"

namespace service {

namespace {

constexpr char kPrefix[] = "Machine.GNC.";
constexpr UINT kResetLabel = 5198;
constexpr UINT kNoSettingsTitle = 20102;
constexpr UINT kNoSettingsText = 5243;
constexpr UINT kNoSettingsWhatToDo = 1326;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

}  // namespace

void CTindrellSettingsDialog::CAppSettingObject::Set(double value, UI::CSettingsChangeSet& changeSet) {
  // Without a store change set behind the dialog's one, the value is dropped rather than written
  // outside the set.
  if (store::CChangeSet* set = store::GetStoreChangeSet(changeSet)) m_key.SetValue(value, set);
}

double CTindrellSettingsDialog::CAppSettingObject::Get() {
  // 0.123456 becomes 12345.6, plus 0.5 is 12346.1, floored to 12346 and read as 0.12346. The key
  // itself keeps its full value.
  return std::floor(m_key.GetValue() * 100000 + 0.5) / 100000;
}

UI::CSettingObjectBase<double>::CLimits CTindrellSettingsDialog::CAppSettingObject::GetLimits() {
  const store::CKeyAttributes attributes = m_key.GetAttributes();
  return {attributes.min, attributes.max};
}

// The marker for no value is refused by itself, even if a key's range would admit that number.
bool CTindrellSettingsDialog::CAppSettingObject::IsValid(double value) {
  // The engine takes the values live: nothing outside the key's hard limits reaches it.
  return value != UI::CCustomListAndEdit::kNoValue && m_key.IsValueInRange(value);
}

CTindrellSettingsDialog::CTindrellSettingsDialog()
    : UI::CStandaloneDialog(kDialogId, std::make_shared<UI::CPublishOnceOnChange<CConfigurationChange>>(
                                           static_cast<EConfigurationChange>(kChangedEvent), 0)) {
  auto entry = std::make_unique<UI::CCustomListAndEdit>(kList, kEdit, kLabel, kUnit, 1, 3);
  // Taken before the entry is moved into the dialog; the object stays at the same address, so the
  // pointer remains good while the dialog owns it.
  m_pEntry = entry.get();
  for (const store::CKeyIDBase& key : store::GetAppSettings().FindKeys(kPattern)) {
    // A row's object wraps a double key, so keys of other types get no row; Reset still covers
    // them.
    if (key.GetType() != store::kTypeDouble) continue;
    std::string label = key.GetName();
    // sizeof counts the terminator, hence the minus one: 12 characters go and
    // "Machine.GNC.TestGainA" is labelled "TestGainA".
    if (label.rfind(kPrefix, 0) == 0) label.erase(0, sizeof kPrefix - 1);
    entry->AddRow(label, std::make_unique<CAppSettingObject>(store::CKeyID<double>(key)),
                  UI::CCustomListAndEdit::kNumber, kRangeText);
  }
  // Made before AddEntry, since entry is empty once it has been moved.
  auto up = entry->MakeUpSoftkey();
  auto down = entry->MakeDownSoftkey();
  AddEntry(std::move(entry));
  AddSoftkey(std::move(up));
  AddSoftkey(std::move(down));
  // Added third, after Up and Down, which is the place kResetKey (2) stands for.
  AddSoftkey(UI::MakeFunctorSoftkey(
      LoadResourceString(kResetLabel), [this] { Reset(); }, 0));
}

void CTindrellSettingsDialog::Reset() {
  // Searches the store again instead of walking the rows, so keys without a row are reset too. No
  // change set is passed, so this does not wait for OK.
  for (const store::CKeyIDBase& key : store::GetAppSettings().FindKeys(kPattern)) key.SetToDefault(nullptr);
  PublishConfigurationChange(static_cast<int>(kResetEvent), 0);
  // The keys now read their defaults; the rows' edits are not written over them.
  End(IDOK);
}

INT_PTR RunTindrellSettingsDialog() {
  if (store::GetAppSettings().FindKeys(CTindrellSettingsDialog::kPattern).empty()) {
    ShowMessageBox(kNoSettingsTitle, kNoSettingsText, kNoSettingsWhatToDo);
    return IDCANCEL;
  }
  CTindrellSettingsDialog dialog;
  return dialog.DoModal();
}

}  // namespace service
