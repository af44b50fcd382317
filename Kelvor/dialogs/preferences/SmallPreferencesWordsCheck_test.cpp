// The avoidance warning distance's default for every machine kind and its upper limit, and the
// compaction colour scale's Default key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/preferences/AvoidanceDistanceDialog.h"
#include "Kelvor/dialogs/preferences/CompactionColoursDialog.h"
#include "Kelvor/dialogs/preferences/DisplayDirectionDialog.h"
#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "settings/RegKey.h"
#include "settings/dialog/RegEntryTree.h"
#include "settings/registry/Registry.h"

namespace preferences {
namespace {

using namespace testing;
namespace C = regid::Coverage;

// The fixture supplies the two things the dialog tests below rely on: a test registry, which one
// test also writes through directly, and metric distance units. Both are members, so they exist
// before the test body runs and outlast each modal dialog.
class SmallPreferencesWordsTest : public CPreferencesTest {
 protected:
  CMachineTestRegistry m_registry{32};
  CMetricDistanceUnits m_metres;
};

// The second argument picks the unit: true gives metres, false gives feet. The feet figures are
// round values of their own, not conversions: 55 m is about 180.4 ft, yet 180 is expected. Exact
// comparison works because whole numbers of this size have exact double values.
TEST(AvoidanceWarningWords, DefaultByMachineKind) {
  const struct {
    int kind;
    double metres, feet;
  } cases[] = {
      {24, 55, 180}, {27, 55, 180}, {29, 55, 180},  {30, 55, 180}, {31, 55, 180}, {32, 55, 180},
      {39, 55, 180}, {26, 70, 230}, {33, 140, 460}, {36, 30, 100}, {34, 15, 50},  {23, 15, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetDefaultAvoidanceWarningDistance(c.kind, true), c.metres) << c.kind;
    EXPECT_EQ(GetDefaultAvoidanceWarningDistance(c.kind, false), c.feet) << c.kind;
  }
}

TEST_F(SmallPreferencesWordsTest, WarningDistanceAcceptsItsUpperLimit) {
  using D = CAvoidanceZoneConfigurationDialog;
  Run([] { return D(23).DoModal(); }, {Up("open", [] {
        Type(D::kEdit, "1000");
        CModalScript::Key(VK_RETURN);
      })});
  // The cast gives null both when no entry has this name and when the entry holds another type
  // than double, so the assertion must come before the value is read.
  auto* entry = dynamic_cast<CRegEntry<double>*>(
      FindRegEntryInTree(GetRegistry()->GetRootRegKey(), regid::AvoidanceZone::AvoidanceWarningDistance.m_pszName));
  ASSERT_NE(entry, nullptr);
  EXPECT_DOUBLE_EQ(entry->GetValue(), 1000);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{19, 0}}));
}

TEST_F(SmallPreferencesWordsTest, CompactionDefaultKeyFillsTheEntriesDefaults) {
  const CRegEntryID* entries[4] = {&C::KZQScale1, &C::KZQScale2, &C::KZQScale3, &C::KZQScale4};
  // Each stored value differs from its default (190 against 130, 150 against 80, 100 against 60,
  // 50 against 20), so the checks below cannot pass on values left untouched.
  const WORD stored[4] = {190, 150, 100, 50};
  for (int i = 0; i < 4; ++i) WriteUShort(ESection::eCoverage, *entries[i], stored[i], eLogNever);
  Run([] { return CKZQColorDialog().DoModal(); }, {Up("open", [] {
        auto* dialog = CModalScript::FrontPage<CKZQColorDialog>();
        dialog->SoftkeyReleased(CKZQColorDialog::kDefaultKey);
        // The edit fields are read before Enter is pressed, which shows that the key refills the
        // fields at once; the registry check after the run then covers what OK stores.
        const char* expected[4] = {"130", "80", "60", "20"};
        for (int i = 0; i < 4; ++i) {
          char text[16] = {};
          ::GetWindowText(dialog->GetEdit(i)->m_hWnd, text, sizeof text);
          EXPECT_STREQ(text, expected[i]) << i;
        }
        CModalScript::Key(VK_RETURN);
      })});
  const WORD defaults[4] = {130, 80, 60, 20};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadUShort(ESection::eCoverage, *entries[i]), defaults[i]) << i;
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{22, 0}}));
}

TEST_F(SmallPreferencesWordsTest, DisplayDirectionListsForwardsThenBackwardsAndSelectsTheStoredOne) {
  using D = CCrossSectionDirectionDialog;
  for (const bool forwards : {false, true}) {
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::CrossSectionDirection, forwards);
    std::vector<std::string> items;
    // List rows count from 0, so -1 matches neither expected row if the script step never sets it.
    LRESULT selected = -1;
    Run([] { return D().DoModal(); }, {Up("open", [&] {
          HWND list = ::GetDlgItem(FrontWnd()->m_hWnd, D::kList);
          for (int i = 0; i < static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
            char text[64] = {};
            ::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
          }
          selected = ::SendMessage(list, LB_GETCURSEL, 0, 0);
          CModalScript::Key(VK_ESCAPE);
        })});
    EXPECT_EQ(items, (std::vector<std::string>{"Forwards", "Backwards"}));
    // The row runs opposite to the flag: a stored true selects row 0, "Forwards", and a stored
    // false selects row 1, "Backwards".
    EXPECT_EQ(selected, forwards ? 0 : 1);
  }
}

}  // namespace
}  // namespace preferences
