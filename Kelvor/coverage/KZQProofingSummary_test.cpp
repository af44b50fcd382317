#include "Kelvor/coverage/KZQProofingSummary.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "settings/schema/MachineSections.h"

// The compaction value is named "KZQ" on a compactor with the OB587 sensor and "CMV" otherwise,
// by the machine at the moment the text is loaded.
TEST(KZQTerminology, TextsFollowTheCompactionSensor) {
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule(runscreen::testing::ReadProgramStrings(), {}, {}));
  CMachineTestRegistry registry(32);
  RegisterKZQTerminology();
  struct SCase {
    int m_nSetting;
    const char* m_pszTarget;
    const char* m_pszLow;
  };
  for (const SCase& c :
       {SCase{1, "Target KZQ", "Low KZQ"}, SCase{2, "Target CMV", "Low CMV"}, SCase{0, "Target CMV", "Low CMV"}}) {
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting,
                     c.m_nSetting);
    EXPECT_EQ(LoadTerminologyString(3385), c.m_pszTarget) << c.m_nSetting;
    EXPECT_EQ(LoadTerminologyString(5567), c.m_pszLow) << c.m_nSetting;
  }
  // Every pair has both its texts.
  for (const auto& [kzq, cmv] : GetKZQTerminologyPairs()) {
    const std::string left = LoadResourceString(kzq), right = LoadResourceString(cmv);
    EXPECT_NE(left.find("KZQ"), std::string::npos) << kzq;
    EXPECT_NE(right.find("CMV"), std::string::npos) << cmv;
  }
  host::SetCurrentResourceModule(nullptr);
}
