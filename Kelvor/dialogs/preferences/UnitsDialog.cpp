#include "Kelvor/dialogs/preferences/UnitsDialog.h"

#include <utility>

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/entries/IconStatic.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "settings/dialog/ToolkitChangeSet.h"
#include "settings/schema/DisplayUnits.h"

namespace preferences {

namespace {

// Which enumeration an item's choices belong to.
enum class EDistanceUnitsChoice {};
enum class ESpeedUnitsChoice {};
enum class ESlopeUnitsChoice {};
enum class EStationFormatChoice {};
enum class ETemperatureUnitsChoice {};

template <class E>
using CEnumItem = UI::CGenericListEnumSettingItem<E>;

constexpr UINT kCaption = 20184;
constexpr UINT kHelpText = 20248;

store::CKeyID<int> IntKey(const char* name) {
  store::CKeyID<int> key;
  key.Find(store::GetAppSettings(), name);
  return key;
}
store::CKeyID<double> DoubleKey(const char* name) {
  store::CKeyID<double> key;
  key.Find(store::GetAppSettings(), name);
  return key;
}

}  // namespace

void CStoreIntSetting::Set(int value, UI::CSettingsChangeSet& changeSet) {
  if (store::CChangeSet* set = store::GetStoreChangeSet(changeSet)) m_key.SetValue(value, set);
}

UI::CSettingObjectBase<int>::CLimits CStoreIntSetting::GetLimits() {
  const store::CKeyAttributes attributes = m_key.GetAttributes();
  return {static_cast<int>(attributes.min), static_cast<int>(attributes.max)};
}

void CStoreDoubleSetting::Set(double value, UI::CSettingsChangeSet& changeSet) {
  if (store::CChangeSet* set = store::GetStoreChangeSet(changeSet)) m_key.SetValue(value, set);
}

UI::CSettingObjectBase<double>::CLimits CStoreDoubleSetting::GetLimits() {
  const store::CKeyAttributes attributes = m_key.GetAttributes();
  return {attributes.min, attributes.max};
}

CUnitsDialog::CUnitsDialog(const SUnitsFacts& facts) : UI::CStandaloneDialog(kDialogId) {
  const auto option = [&facts](int number) { return !facts.m_optionEnabled || facts.m_optionEnabled(number); };
  AddEntry(std::make_unique<UI::CSetCaption>(kCaption));
  AddEntry(std::make_unique<UI::CIconStatic>(kHelp, LoadResourceStringOrEmpty(kHelpText)));
  auto list = std::make_unique<UI::CGenericList>(kList, kEdit, kPrompt, kUnit);
  m_pList = list.get();
  const auto add = [this](UINT label, std::unique_ptr<UI::CGenericListDrawnItem> item) {
    m_labels.push_back(label);
    m_pList->AddItem(std::move(item));
  };
  const auto setting = [](const char* name) { return std::make_unique<CStoreIntSetting>(IntKey(name)); };
  const std::map<int, UINT> slopes = {{0, 20232}, {1, 20238}, {2, 20239}, {3, 20241}};
  if (option(72))
    add(20222, std::make_unique<CEnumItem<EDistanceUnitsChoice>>(
                   20222, setting("Display.Units.Distance"), std::map<int, UINT>{{0, 20217}, {1, 20219}, {2, 20218}}));
  if (facts.m_bPositioningMast && option(73))
    add(20223, std::make_unique<CEnumItem<ESpeedUnitsChoice>>(
                   20223, setting("Display.Units.Speed"),
                   std::map<int, UINT>{{0, 20227}, {1, 20228}, {2, 20229}, {3, 20230}, {4, 20231}}));
  if (option(74) && (facts.m_bPositioningMast || facts.m_bUsingMainFallSensor || facts.m_bUsingBladePitchSensor ||
                     facts.m_bExcavatorLaserCatcher))
    add(20235, std::make_unique<CEnumItem<ESlopeUnitsChoice>>(20235, setting("Display.Units.Grade"), slopes));
  if (option(75) && (facts.m_bPositioningMast || facts.m_bUsingBladeCrossSlopeSensor || facts.m_bExcavator))
    add(20236, std::make_unique<CEnumItem<ESlopeUnitsChoice>>(20236, setting("Display.Units.Crossfall"), slopes));
  if (option(76) && facts.m_bPositioningMast)
    add(20240, std::make_unique<CEnumItem<EStationFormatChoice>>(
                   20240, setting("Display.Units.Station"),
                   std::map<int, UINT>{{0, 20242}, {1, 20243}, {2, 20244}, {3, 20249}}));
  if (option(219)) {
    m_labels.push_back(5470);
    m_pList->AddItem(std::make_unique<UI::CGenericListDoubleSettingIncrementalItem>(
        UI::CGenericListDoubleSettingIncrementalItem::kTimeZone, 5470,
        std::make_unique<CStoreDoubleSetting>(DoubleKey("Display.Units.UTCOffset")), 0.5));
  }
  if (facts.m_bTemperature && option(227))
    add(20245, std::make_unique<CEnumItem<ETemperatureUnitsChoice>>(20245, setting("Display.Units.Temperature"),
                                                                    std::map<int, UINT>{{0, 20246}, {1, 20247}}));
  AddEntry(std::move(list));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

CUnitsDialog::~CUnitsDialog() = default;

}  // namespace preferences
