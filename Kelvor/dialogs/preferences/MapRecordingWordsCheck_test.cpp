// The map recording modes each machine lists, and what OK writes beside the mode.

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/dialogs/preferences/MapRecordingDialog.h"
#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"

namespace preferences {
namespace {

using namespace testing;
namespace C = regid::Coverage;
namespace Dim = regid::Dimensions;
using D = CCoverageDialog;

// Checks which recording modes the tree offers for a given machine and stored mode, and which
// registry flags OK writes along with a newly chosen mode. Each run stores a starting mode first,
// then opens the dialog with facts built by the test in place of those read from the machine. The
// lists are taken while the dialog is open, and the flags are read after it has closed.
class MapRecordingWordsTest : public CPreferencesTest {
 protected:
  MapRecordingWordsTest() {
    m_registry.SetByte(ESection::eCoverage, C::CoverageRequiredPasses, 8);
    WriteUShort(ESection::eCoverage, C::CoverageTargetKZQ, 500, eLogNever);
  }
  // The stored mode is written before opening because it influences the list. The modes are copied
  // out inside the step, as the dialog no longer exists once Run returns. Esc needs no box step
  // because nothing was highlighted.
  std::vector<int> Listed(int storedMode, SMapRecordingFacts facts) {
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, storedMode);
    std::vector<int> modes;
    Run([&] { return D(facts).DoModal(); }, {Up("open", [&] {
          modes = CModalScript::FrontPage<D>()->GetListedModes();
          CModalScript::Key(VK_ESCAPE);
        })});
    return modes;
  }
  CMachineTestRegistry m_registry{32};
  CMetricDistanceUnits m_metres;
};

TEST_F(MapRecordingWordsTest, ModesListedFollowOptionsMachineAndTheStoredMode) {
  // The machine has its ripper entries, but not the ripper-mapping capability.
  SMapRecordingFacts all;
  SMapRecordingFacts radio;
  radio.m_bMastSensor1Or2 = true;
  SMapRecordingFacts terrainOff;
  terrainOff.m_optionEnabled = [](int option) { return option != 28 && option != 176; };
  // Mode 2 is absent from all three lists, as ripper entries without the capability are not
  // enough. The order is that of the tree, not of the numbers: the mast sensor fact puts 4 between
  // 1 and 3.
  EXPECT_EQ(Listed(1, all), (std::vector<int>{0, 1, 3, 5, 6, 7, 8}));
  EXPECT_EQ(Listed(1, radio), (std::vector<int>{0, 1, 4, 3, 5, 6, 7, 8}));
  // The stored mode is listed even with its option off; "None" is not stored here.
  EXPECT_EQ(Listed(3, terrainOff), (std::vector<int>{1, 3, 5, 6, 7, 8}));
}

TEST_F(MapRecordingWordsTest, OkWritesTheRecordingStatusAndTheRipperFlagsWithTheMode) {
  // HasRipper() needs a width other than 0. With the capability set below, this lets mode 2 be
  // highlighted.
  WriteDouble(ESection::eDimensions, Dim::RipperWidth, 2.0, eLogNever);
  WriteDouble(ESection::eDimensions, Dim::RipperBackFromBlade, 3.0, eLogNever);
  WriteBool(ESection::eCoverage, C::MappingBetweenVGPoints, true, eLogNever);
  // Set once, before the loop, so it is the first run, to mode 6, that has to clear it. The later
  // runs check that it stays cleared.
  WriteBool(ESection::eCoverage, C::TerrainMapMinimumElevationOnly, true, eLogNever);
  SMapRecordingFacts facts;
  facts.m_bRipperMapping = true;
  const struct {
    int mode;
    bool onStatus;
  } cases[] = {{6, false}, {2, true}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 1);
    // Starts from the opposite of the expected status, so the check passes only if OK really
    // writes it. For mode 6 it begins as true and must end as false.
    WriteBool(ESection::eCoverage, C::TerrainRecordingOnStatus, !c.onStatus, eLogNever);
    Run([&] { return D(facts).DoModal(); }, {Up("open", [&] {
          ASSERT_TRUE(CModalScript::FrontPage<D>()->HighlightMode(c.mode));
          CModalScript::Key(VK_RETURN);
        })});
    EXPECT_EQ(ReadByte(ESection::eCoverage, C::TerrainRecordingMode), c.mode);
    EXPECT_EQ(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus), c.onStatus);
    const auto changes = Changes();
    // Searches for change 21 instead of comparing the whole list, because other changes may be
    // announced along with the mode.
    const bool announced21 = std::find(changes.begin(), changes.end(), std::make_pair(21, 0u)) != changes.end();
    EXPECT_EQ(announced21, c.mode == 2);
    if (c.mode == 2) {
      EXPECT_FALSE(ReadBool(ESection::eCoverage, C::MappingBetweenVGPoints));
    }
    // A mode other than terrain puts the terrain minimum-elevation flag back to its default.
    EXPECT_FALSE(ReadBool(ESection::eCoverage, C::TerrainMapMinimumElevationOnly));
  }
}

}  // namespace
}  // namespace preferences
