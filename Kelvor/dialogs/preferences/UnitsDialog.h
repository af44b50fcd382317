#pragma once
// The display units of the whole program: distance, speed, grade, cross slope, station format,
// UTC offset and temperature, each an item of a generic list that Left and Right step through its
// choices. The items shown follow the operator options and the machine when the dialog is built.
// OK writes the changed items in one change set; Esc writes nothing. UI thread only.

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/entries/GenericList.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "settings/KeyID.h"

namespace UI {

// An integer setting with a fixed list of choices (stored value to text id). Right steps to the
// next choice and wraps to the first, Left to the previous and wraps to the last. A stored value
// that is not a choice shows "string not found", and either key steps from it to the first
// choice, so that only listed choices are ever written.
template <class E>
class CGenericListEnumSettingItem : public CGenericListIntSettingItem {
 public:
  using CChoices = std::map<int, UINT>;
  CGenericListEnumSettingItem(UINT label, std::unique_ptr<CSettingObjectBase<int>> setting, CChoices choices)
      : CGenericListIntSettingItem(label, std::move(setting)), m_choices(std::move(choices)) {
    m_strValue = FormatValue();
  }
  std::string FormatValue() override;
  void Increment() override;
  void Decrement() override;
  bool CanIncrement() override { return !m_choices.empty(); }
  bool CanDecrement() override { return !m_choices.empty(); }
  int GetChoiceCount() const { return static_cast<int>(m_choices.size()); }

 private:
  CChoices m_choices;
};

template <class E>
inline std::string CGenericListEnumSettingItem<E>::FormatValue() {
  const auto found = m_choices.find(m_nCurrent);
  return found == m_choices.end() ? std::string("string not found") : LoadResourceStringOrEmpty(found->second);
}

template <class E>
inline void CGenericListEnumSettingItem<E>::Increment() {
  if (m_choices.empty()) return;
  const auto found = m_choices.find(m_nCurrent);
  const auto next = found == m_choices.end() ? m_choices.end() : std::next(found);
  m_nCurrent = next == m_choices.end() ? m_choices.begin()->first : next->first;
}

template <class E>
inline void CGenericListEnumSettingItem<E>::Decrement() {
  if (m_choices.empty()) return;
  const auto found = m_choices.find(m_nCurrent);
  if (found == m_choices.end())
    m_nCurrent = m_choices.begin()->first;
  else if (found == m_choices.begin())
    m_nCurrent = m_choices.rbegin()->first;
  else
    m_nCurrent = std::prev(found)->first;
}

}  // namespace UI

namespace preferences {

// An integer store key as a generic list setting (limits from the key).
class CStoreIntSetting : public UI::CSettingObjectBase<int> {
 public:
  explicit CStoreIntSetting(store::CKeyID<int> key) : m_key(key) {}
  void Set(int value, UI::CSettingsChangeSet& changeSet) override;
  int Get() override { return m_key.GetValue(); }
  CLimits GetLimits() override;

 private:
  store::CKeyID<int> m_key;
};

// A floating-point store key as a generic list setting.
class CStoreDoubleSetting : public UI::CSettingObjectBase<double> {
 public:
  explicit CStoreDoubleSetting(store::CKeyID<double> key) : m_key(key) {}
  void Set(double value, UI::CSettingsChangeSet& changeSet) override;
  double Get() override { return m_key.GetValue(); }
  CLimits GetLimits() override;

 private:
  store::CKeyID<double> m_key;
};

// What decides which unit items the dialog offers.
struct SUnitsFacts {
  std::function<bool(int)> m_optionEnabled;  // null: every option on
  bool m_bPositioningMast = false;
  bool m_bUsingMainFallSensor = false;
  bool m_bUsingBladePitchSensor = false;
  bool m_bUsingBladeCrossSlopeSensor = false;
  bool m_bExcavator = false;
  bool m_bExcavatorLaserCatcher = false;
  bool m_bTemperature = false;
};

class CUnitsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 20676;
  static constexpr int kPrompt = 20679, kEdit = 20681, kUnit = 20682, kHelp = 20683, kList = 20684;

  explicit CUnitsDialog(const SUnitsFacts& facts);
  ~CUnitsDialog() override;

  UI::CGenericList& GetList() { return *m_pList; }
  // The labels (text ids) of the items in list order.
  const std::vector<UINT>& GetItemLabels() const { return m_labels; }

 private:
  UI::CGenericList* m_pList = nullptr;
  std::vector<UINT> m_labels;
};

}  // namespace preferences
