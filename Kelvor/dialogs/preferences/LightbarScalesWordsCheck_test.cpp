// The Default key of the scale dialogs in each distance unit and for each meaning of the vertical
// scale.

#include <gtest/gtest.h>

#include "Kelvor/dialogs/preferences/LightbarScalesDialog.h"
#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "settings/KeyID.h"

namespace preferences {
namespace {

using namespace testing;
namespace L = regid::Lightbars;

// The stored scales, 1 m and 2 m, equal none of the expected defaults, so a Default key that did
// nothing would fail the test.
class LightbarScalesWordsTest : public CPreferencesTest {
 protected:
  void SetUp() override {
    WriteDouble(ESection::eLightbars, L::VerticalThreshold, 1, eLogNever);
    WriteDouble(ESection::eLightbars, L::HorizontalThreshold, 2, eLogNever);
  }
  // The cases use 0 for US survey feet, 1 for metres and 2 for international feet. The setting is
  // made before each dialog is built. A failed ASSERT leaves only this helper.
  static void SetDistanceUnit(int unit) {
    store::CKeyID<int> key;
    ASSERT_TRUE(key.Find(store::GetAppSettings(), "Display.Units.Distance"));
    key.SetValue(unit, nullptr);
  }
  CMachineTestRegistry m_registry{24};
  CMetricDistanceUnits m_metres;
};

TEST_F(LightbarScalesWordsTest, DefaultKeyFollowsTheDistanceUnitAndTheVerticalScalesMeaning) {
  const double usFoot = 1200.0 / 3937.0;
  // The feet defaults are round numbers of their own, not converted metres: 0.2 ft is about 0.061
  // m, where the metric default is 0.05 m. As a grade tolerance the vertical default is 0.3 m or 1
  // ft, while the horizontal default does not depend on that meaning.
  const struct {
    const char* what;
    int unit;
    bool gradeTolerance;
    double vertical, horizontal;  // metres
  } cases[] = {
      {"metres", 1, false, 0.05, 0.1},
      {"metres, vertical is the grade tolerance", 1, true, 0.3, 0.1},
      {"US survey feet", 0, false, 0.2 * usFoot, 0.4 * usFoot},
      {"international feet, grade tolerance", 2, true, 0.3048, 0.4 * 0.3048},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetDistanceUnit(c.unit);
    SLightbarFacts facts;
    facts.m_bVerticalIsGradeTolerance = c.gradeTolerance;
    Run([&] { return CLightbarScalesDialog(facts).DoModal(); },
        {Up("open",
            [&] {
              auto* dialog = CModalScript::FrontPage<CLightbarScalesDialog>();
              dialog->SoftkeyReleased(CScaleDialogBase::kDefaultKey);
              // GetValue answers in metres whatever unit the edit shows, and the tolerance of
              // 0.0002 m leaves room for rounding in the edit.
              EXPECT_NEAR(dialog->GetValue(CScaleDialogBase::kVertical), c.vertical, 2e-4);
              ASSERT_TRUE(dialog->SwitchScale(CScaleDialogBase::kHorizontal));
              dialog->SoftkeyReleased(CScaleDialogBase::kDefaultKey);
              EXPECT_NEAR(dialog->GetValue(CScaleDialogBase::kHorizontal), c.horizontal, 2e-4);
              // The Default key has edited both scales, so Esc asks first and the next step
              // confirms.
              CModalScript::Key(VK_ESCAPE);
            }),
         BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  }
  SLightbarFacts facts;
  facts.m_bVerticalIsGradeTolerance = true;
  // The tolerance dialog has to offer the same 1 ft default as the vertical scale with that
  // meaning.
  SetDistanceUnit(0);
  Run([&] { return CGradeToleranceDialog(facts).DoModal(); },
      {Up("open",
          [&] {
            auto* dialog = CModalScript::FrontPage<CGradeToleranceDialog>();
            dialog->SoftkeyReleased(CScaleDialogBase::kDefaultKey);
            EXPECT_NEAR(dialog->GetValue(CScaleDialogBase::kVertical), 1 * usFoot, 2e-4);
            CModalScript::Key(VK_ESCAPE);
          }),
       BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
}

}  // namespace
}  // namespace preferences
