// The units dialog headless: stepping through the choices and out of a stored value that is not
// one, the items each machine is offered, and what OK and Esc write.

#include "Kelvor/dialogs/preferences/UnitsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "settings/dialog/ToolkitChangeSet.h"
#include "settings/schema/DisplayUnits.h"

namespace preferences {
namespace {

using namespace testing;

class CFixedSetting : public UI::CSettingObjectBase<int> {
 public:
  explicit CFixedSetting(int value) : m_nValue(value) {}
  void Set(int value, UI::CSettingsChangeSet&) override { m_nValue = value; }
  int Get() override { return m_nValue; }
  CLimits GetLimits() override { return {0, 255}; }

 private:
  int m_nValue;
};

enum class ETestChoice {};
using CItem = UI::CGenericListEnumSettingItem<ETestChoice>;
const CItem::CChoices kSlopes = {{0, 20232}, {1, 20238}, {2, 20239}, {3, 20241}};
const CItem::CChoices kDistances = {{0, 20217}, {1, 20219}, {2, 20218}};

class UnitsDialogTest : public CPreferencesTest {
 protected:
  void SetUp() override {
    DeclareUnitsStoreKeys();
    m_previous = store::RegisterToolkitChangeSets();
  }
  void TearDown() override { UI::SetSettingsChangeSetFactory(std::move(m_previous)); }
  static store::CKeyID<int> Key(const char* name) {
    store::CKeyID<int> key;
    EXPECT_TRUE(key.Find(store::GetAppSettings(), name));
    return key;
  }
  UI::SettingsChangeSetFactory m_previous;
};

TEST_F(UnitsDialogTest, KeysStepThroughTheChoicesAndOutOfAValueThatIsNone) {
  const struct {
    const char* what;
    const CItem::CChoices& choices;
    int stored;
    UINT key;
    const char* shownBefore;
    const char* shownAfter;
  } cases[] = {
      {"international feet, right wraps to the first", kDistances, 2, VK_RIGHT, "International Feet (ft)",
       "US Survey Feet (FT)"},
      {"US survey feet, left wraps to the last", kDistances, 0, VK_LEFT, "US Survey Feet (FT)",
       "International Feet (ft)"},
      {"grade 7, right goes to the first", kSlopes, 7, VK_RIGHT, "string not found", "Ratio (rise : run)"},
      {"grade 7, left goes to the first as well", kSlopes, 7, VK_LEFT, "string not found", "Ratio (rise : run)"},
      {"degrees, right wraps", kSlopes, 3, VK_RIGHT, "Degrees", "Ratio (rise : run)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CItem item(20235, std::make_unique<CFixedSetting>(c.stored), c.choices);
    EXPECT_EQ(item.GetValueText(), c.shownBefore);
    item.OnKey(c.key);
    EXPECT_EQ(item.GetValueText(), c.shownAfter);
    EXPECT_TRUE(item.HasChanged());
  }
}

TEST_F(UnitsDialogTest, TheItemsFollowTheOptionsAndTheMachine) {
  SUnitsFacts twoD;
  twoD.m_bTemperature = true;
  SUnitsFacts threeD;
  threeD.m_bPositioningMast = true;
  SUnitsFacts pitchOnly;
  pitchOnly.m_bUsingBladePitchSensor = true;
  pitchOnly.m_optionEnabled = [](int option) { return option != 219; };
  SUnitsFacts excavator;
  excavator.m_bExcavator = true;
  SUnitsFacts laserCatcher;
  laserCatcher.m_bExcavatorLaserCatcher = true;
  SUnitsFacts crossSlope;
  crossSlope.m_bUsingBladeCrossSlopeSensor = true;
  SUnitsFacts mainFall;
  mainFall.m_bUsingMainFallSensor = true;
  SUnitsFacts mastOptionsOff;
  mastOptionsOff.m_bPositioningMast = true;
  mastOptionsOff.m_bTemperature = true;
  mastOptionsOff.m_optionEnabled = [](int option) { return option != 73 && option != 76 && option != 227; };
  SUnitsFacts gradeOff;
  gradeOff.m_bPositioningMast = true;
  gradeOff.m_optionEnabled = [](int option) { return option != 74 && option != 75 && option != 72; };
  const struct {
    const char* what;
    SUnitsFacts facts;
    std::vector<UINT> labels;
  } cases[] = {
      {"no 3D and no sensor flags", twoD, {20222, 5470, 20245}},
      {"positioning mast", threeD, {20222, 20223, 20235, 20236, 20240, 5470}},
      {"blade pitch sensor, UTC option off", pitchOnly, {20222, 20235}},
      {"excavator: cross slope, no grade", excavator, {20222, 20236, 5470}},
      {"laser catcher: grade", laserCatcher, {20222, 20235, 5470}},
      {"cross-slope sensor", crossSlope, {20222, 20236, 5470}},
      {"main-fall sensor", mainFall, {20222, 20235, 5470}},
      {"speed, station and temperature options off", mastOptionsOff, {20222, 20235, 20236, 5470}},
      {"distance, grade and cross-slope options off", gradeOff, {20223, 20240, 5470}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CUnitsDialog dialog(c.facts);
    EXPECT_EQ(dialog.GetItemLabels(), c.labels);
  }
}

TEST_F(UnitsDialogTest, OkWritesTheChangedItemsAndEscNothing) {
  Key("Display.Units.Distance").SetValue(1, nullptr);
  Key("Display.Units.Grade").SetValue(1, nullptr);
  SUnitsFacts facts;
  facts.m_bPositioningMast = true;
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Esc");
    const auto steps = [ok]() -> std::vector<CScriptStep> {
      std::vector<CScriptStep> script = {Up("open", [ok] {
        auto* dialog = CModalScript::FrontPage<CUnitsDialog>();
        dialog->GetList().GetItem(0)->OnKey(VK_RIGHT);
        dialog->GetList().GetItem(2)->OnKey(VK_LEFT);
        CModalScript::Key(ok ? VK_RETURN : VK_ESCAPE);
      })};
      if (!ok) script.push_back(BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); }));
      return script;
    }();
    Run([&] { return CUnitsDialog(facts).DoModal(); }, steps);
    EXPECT_EQ(Key("Display.Units.Distance").GetValue(), ok ? 2 : 1);
    EXPECT_EQ(Key("Display.Units.Grade").GetValue(), ok ? 0 : 1);
  }
}

TEST_F(UnitsDialogTest, Screens) {
  SUnitsFacts facts;
  facts.m_bPositioningMast = true;
  facts.m_bTemperature = true;
  for (LONG type : {1, 2, 3}) {
    UseScreen(type);
    Run([&] { return CUnitsDialog(facts).DoModal(); }, {Up("open", [type] {
          // A fixed time of day for the UTC offset's local time.
          auto* dialog = CModalScript::FrontPage<CUnitsDialog>();
          for (int i = 0; i < dialog->GetList().GetItemCount(); ++i)
            if (auto* zone = dynamic_cast<UI::CGenericListDoubleSettingIncrementalItem*>(dialog->GetList().GetItem(i)))
              zone->SetClock([] {
                SYSTEMTIME noon{};
                noon.wHour = 12;
                return noon;
              });
          ::InvalidateRect(::GetDlgItem(dialog->m_hWnd, CUnitsDialog::kList), nullptr, TRUE);
          ExpectScreen(type == 1 ? "units_480x234.png" : type == 2 ? "units_480.png" : "units_800.png");
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

}  // namespace
}  // namespace preferences
