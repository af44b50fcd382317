/*
 * Checks that a terminology text follows the machine's compaction setting and that the table and
 * its texts are complete. The first test changes the setting between lookups; the second compares
 * the table and some texts literally. Both install the program's strings as the resource module
 * and remove it at the end, so that it does not stay in place for later tests.
 */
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
  // Without this call 3385 would load as itself, "Target KZQ", whatever the setting.
  RegisterKZQTerminology();
  struct SCase {
    int m_nSetting;
    const char* m_pszTarget;
    const char* m_pszLow;
  };
  // Only setting 1 selects the KZQ texts; 2 and 0 both give CMV.
  for (const SCase& c :
       {SCase{1, "Target KZQ", "Low KZQ"}, SCase{2, "Target CMV", "Low CMV"}, SCase{0, "Target CMV", "Low CMV"}}) {
    // The setting changes without a new registration, so a choice kept from an earlier lookup
    // would fail here.
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting,
                     c.m_nSetting);
    EXPECT_EQ(LoadTerminologyString(3385), c.m_pszTarget) << c.m_nSetting;
    EXPECT_EQ(LoadTerminologyString(5567), c.m_pszLow) << c.m_nSetting;
  }
  // Every pair has both its texts.
  for (const auto& [kzq, cmv] : GetKZQTerminologyPairs()) {
    // Loaded by number directly, past the sensor's choice, so that both sides of a pair are seen.
    const std::string left = LoadResourceString(kzq), right = LoadResourceString(cmv);
    EXPECT_NE(left.find("KZQ"), std::string::npos) << kzq;
    EXPECT_NE(right.find("CMV"), std::string::npos) << cmv;
  }
  host::SetCurrentResourceModule(nullptr);
}

// The table of text pairs, and the longer texts word for word in both namings.
TEST(KZQTerminology, ThePairsAndTheirTexts) {
  // The comparison includes the order of the pairs, so a change to the table has to be repeated
  // here.
  const std::vector<std::pair<UINT, UINT>> pairs = {
      {3242, 5549}, {3243, 5550}, {3247, 5551}, {5258, 5552}, {5259, 5553}, {4123, 5554},
      {3385, 5555}, {3344, 5556}, {3345, 5557}, {3371, 5558}, {3249, 5559}, {3251, 5560},
      {3252, 5561}, {3254, 5562}, {3306, 5563}, {3308, 5564}, {5565, 5566}, {5567, 5568}};
  EXPECT_EQ(GetKZQTerminologyPairs(), pairs);
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule(runscreen::testing::ReadProgramStrings(), {}, {}));
  const std::pair<UINT, const char*> texts[] = {
      {3242, "KZQ and coverage"},
      {5553, "Map the Cut/Fill, CMV and coverage statistics."},
      {3247, "Enter the percentages of the target KZQ value that each color boundary represents."},
      {5551, "Enter the percentages of the target CMV value that each color boundary represents."},
      {3252, "KZQ color scales are invalid.  Check that values are sequential, and between %1 and %2."},
      {5561, "CMV color scales are invalid.  Check that values are sequential, and between %1 and %2."},
      {5563, "Target CMV value must be between %1 and %2."},
      {5566, "Target CMV:"},
  };
  // The placeholders %1 and %2 are expected unfilled, as the resource holds them.
  for (const auto& [id, text] : texts) EXPECT_EQ(LoadResourceString(id), text) << id;
  host::SetCurrentResourceModule(nullptr);
}
