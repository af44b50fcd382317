// Debug logging: the trace filter the stored group gives (first start, nothing ticked, only the
// default ticked, filtered with one ticked category, a last name without ";"), applied again at
// the next start; the serial key's cycle; and the dialog headless, its OK storing the choice.

#include "Kelvor/dialogs/units/DebugLogging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace units {
namespace {

using ui::testing::CModalScript;

// The settings group that the tests in this file store under. SDebugLoggingKeys builds its key
// names from it, so Store and the dialog meet on the same keys.
constexpr const char* kBase = "Test.DebugLogging";

// The lowest level each named category logs (5: none).
int Threshold(TraceCategory* category) {
  for (int level = 0; level < kTraceLevelCount; ++level)
    if (category->IsEnabled(level)) return level;
  return kTraceLevelCount;
}

// Works on two categories of its own and the default one. The categories outlive a test, as
// registering a known name gives back the existing one, so the constructor sets a known start and
// the destructor puts "*" back to 1.
class DebugLoggingTest : public ::testing::Test {
 protected:
  DebugLoggingTest() {
    m_pAlpha = RegisterTraceCategory("DL Alpha", 1);
    m_pBeta = RegisterTraceCategory("DL Beta", 1);
    // 1 is neither the result of a ticked category (0) nor of a filtered one (4), so a later 1
    // means that the filter left the category as it was.
    for (TraceCategory* category : {m_pAlpha, m_pBeta, GetDefaultTraceCategory()}) SetTraceThreshold(category, 1);
  }
  ~DebugLoggingTest() override { SetTraceCategoryLevels("*", 1); }
  void Store(int enabled, const std::string& contexts, bool filtered) {
    const SDebugLoggingKeys keys(kBase);
    WriteStoreInt(keys.m_strEnabled, enabled);
    WriteStoreInt(keys.m_strDefaultFiltered, filtered ? 1 : 0);
    store::CKeyID<std::string> key;
    // The key exists from the second Store on; it is initialised just for the first one.
    if (!key.Find(store::GetAppSettings(), keys.m_strContexts))
      key.Initialise(store::GetAppSettings(), keys.m_strContexts, store::MakeTextKeyAttributes(""));
    key.SetValue(contexts, nullptr);
  }

  TraceCategory* m_pAlpha;
  TraceCategory* m_pBeta;
};

// Stores a group, applies it as at start-up and reads the thresholds back: 0 for a ticked
// category, 4 for one filtered out. In the fourth row "DL Beta;" with the default filtered gives
// Beta 0 and the other two 4. In the first row the enabled value is not the access code, so the
// stored "DL Alpha;" has no effect.
TEST_F(DebugLoggingTest, TheStoredGroupSetsTheCategoriesAtStartUp) {
  const struct {
    const char* what;
    int enabled;
    const char* contexts;
    bool filtered;
    int alpha, beta, standard;  // thresholds after the start-up apply
  } cases[] = {
      {"first start: nothing stored", 0, "DL Alpha;", true, 1, 1, 1},
      {"nothing ticked, default logs", kDebugLoggingAccessCode, "", false, 1, 1, 1},
      {"only <Default> ticked", kDebugLoggingAccessCode, ";", false, 1, 1, 0},
      {"filtered, one ticked", kDebugLoggingAccessCode, "DL Beta;", true, 4, 0, 4},
      {"a last name without ;", kDebugLoggingAccessCode, "DL Beta;DL Alpha", false, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this a row would start from the thresholds of the row before: the fourth leaves the
    // default category at 4, while the fifth expects 1.
    SetTraceCategoryLevels("*", 1);
    Store(c.enabled, c.contexts, c.filtered);
    ApplyDebugLoggingSettings(kBase);
    EXPECT_EQ(Threshold(m_pAlpha), c.alpha);
    EXPECT_EQ(Threshold(m_pBeta), c.beta);
    EXPECT_EQ(Threshold(GetDefaultTraceCategory()), c.standard);
  }
  // A name not registered yet is registered and logs everything.
  Store(kDebugLoggingAccessCode, "DL Gamma;", false);
  ApplyDebugLoggingSettings(kBase);
  // The name is known by now, so the 1 passed here does not replace the 0 that the filter gave it.
  EXPECT_EQ(Threshold(RegisterTraceCategory("DL Gamma", 1)), 0);
}

// With ports up to 3 the cycle has five states (Disabled, Trace, 1, 2, 3), so the fifth press is
// back at the first label. The vector has six entries because the label before any press is
// included.
TEST(DebugLoggingSerialKeyTest, FivePressesWithHighestPortThreeComeBackToDisabled) {
  SSerialOutputState state;
  state.m_nHighestPort = 3;
  std::vector<std::string> labels{state.GetLabel()};
  for (int i = 0; i < 5; ++i) {
    state.Press();
    labels.push_back(state.GetLabel());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Serial:\nDisabled", "Serial:\nTrace", "Serial:\n1", "Serial:\n2",
                                              "Serial:\n3", "Serial:\nDisabled"}));
}

// The base constructor runs before these members are built, so the dialog opens with the test
// categories at threshold 1.
class DebugLoggingDialogTest : public DebugLoggingTest {
 protected:
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
};

TEST_F(DebugLoggingDialogTest, OkStoresTheTickedCategoriesAndAppliesThem) {
  SetTraceThreshold(m_pAlpha, 0);  // shown ticked
  CModalScript script({
      {"the list",
       [] {
         return CModalScript::FrontPage<CDebugLoggingDialog>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd);
       },
       [] {
         auto& dialog = *CModalScript::FrontPage<CDebugLoggingDialog>();
         EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Serial:\nDisabled");
         EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Default:\nLog");
         // Alpha alone is at threshold 0, so it alone is ticked when the dialog opens.
         EXPECT_EQ(dialog.GetContexts().BuildContexts(), "DL Alpha;");
         // "<Default>" is the first row: F1 ticks it.
         CModalScript::Key(VK_F1);
         EXPECT_TRUE(dialog.GetContexts().Choose("DL Alpha", false));
         // F3 is the softkey with index 2, as F1 is the one with index 0.
         CModalScript::Key(VK_F3);
         EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Default:\nFilter");
         CModalScript::Key(VK_RETURN);
       }},
  });
  // Blocks until the script's Enter closes the dialog, so the script has to exist before this
  // call.
  RunDebugLoggingDialog(kBase, 3);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  const SDebugLoggingKeys keys(kBase);
  EXPECT_EQ(ReadStoreInt(keys.m_strEnabled), kDebugLoggingAccessCode);
  // The default category has the empty name, so ticking it alone stores just the separator.
  EXPECT_EQ(ReadStoreText(keys.m_strContexts), ";");
  EXPECT_EQ(ReadStoreInt(keys.m_strDefaultFiltered), 1);
  EXPECT_EQ(Threshold(GetDefaultTraceCategory()), 0);
  // Alpha was unticked and the default is now filtered, which moves it from 0 to 4.
  EXPECT_EQ(Threshold(m_pAlpha), 4);
}

}  // namespace
}  // namespace units
