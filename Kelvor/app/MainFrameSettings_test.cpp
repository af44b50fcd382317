// The main window's settings through a registry object on a temporary hive.

#include <gtest/gtest.h>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/testing/SettingsTestSupport.h"

using namespace mainframe_testing;

namespace {

// Runs the host's settings methods against a real registry object over a temporary hive, checking
// that values set through the registry keys come out of the getters and that stored values can be
// read back. The constructor sets the control box type, builds the sections for the grader type
// and then installs the registry as the application's, which is where the host finds it. The
// destructor uninstalls it before the members go, so no pointer to a destroyed registry stays
// behind. Members are built in declaration order: the root key must precede the registry that
// takes its address.
class MainFrameSettingsTest : public ::testing::Test {
 protected:
  MainFrameSettingsTest() {
    SetControlBoxType(1);
    m_registry.BuildSections(kGraderType, false);
    SetApplicationRegistry(&m_registry);
  }
  ~MainFrameSettingsTest() override { SetApplicationRegistry(nullptr); }

  static constexpr BYTE kGraderType = 36;
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CRegistry m_registry{&m_root};
  CFakeMainFrameHost m_host;
};

TEST_F(MainFrameSettingsTest, TheBladeAndAntennaSettingsOfTheBoltHole) {
  namespace dims = regid::Dimensions;
  CKelvorRegKey* key = m_registry.GetDimensionsRegKey();
  key->SetDouble(dims::BladeWidth, 4.25, eLogNever);
  key->SetDouble(dims::BladeWidthTolerance, 0.05, eLogNever);
  key->SetDouble(dims::LeftAntennaInFromBladeTip_n[0], 0.1, eLogNever);
  key->SetDouble(dims::RightAntennaInFromBladeTip_n[0], 0.2, eLogNever);
  // Hole 3 (element 2) gets a left value different from hole 1's, 0.3 against 0.1, so reading the
  // wrong element shows up.
  key->SetDouble(dims::LeftAntennaInFromBladeTip_n[2], 0.3, eLogNever);
  key->SetDouble(dims::RightMastTopHeightAboveBolts_n[2], 1.5, eLogNever);
  key->SetByte(dims::CurrentBoltHole, 3, eLogNever);

  CBladeAntennaSettings settings;
  // The qualified call switches off virtual dispatch, so the base class's own code runs even where
  // the fake host overrides it. With false the stored hole 3 is ignored and hole 1 is used.
  ASSERT_TRUE(m_host.CMainFrameHost::GetBladeAntennaSettings(false, &settings));
  EXPECT_EQ(settings.m_nBoltHole, 1);
  EXPECT_DOUBLE_EQ(settings.m_dBladeWidth, 4.25);
  EXPECT_DOUBLE_EQ(settings.m_dBladeWidthTolerance, 0.05);
  EXPECT_DOUBLE_EQ(settings.m_dLeftIn, 0.1);
  EXPECT_DOUBLE_EQ(settings.m_dRightIn, 0.2);

  // A grader with masts uses its current bolt hole.
  ASSERT_TRUE(m_host.CMainFrameHost::GetBladeAntennaSettings(true, &settings));
  EXPECT_EQ(settings.m_nBoltHole, 3);
  EXPECT_DOUBLE_EQ(settings.m_dLeftIn, 0.3);
  EXPECT_DOUBLE_EQ(settings.m_dRightUp, 1.5);

  // A hole number above the count is refused rather than used as an index.
  key->SetByte(dims::CurrentBoltHole, 9, eLogNever);
  EXPECT_FALSE(m_host.CMainFrameHost::GetBladeAntennaSettings(true, &settings));
}

TEST_F(MainFrameSettingsTest, CoordinateSystemRecordsAndTheOtherSettings) {
  CReceiverConfigRecord record{};
  record[0] = 15;
  record[1] = 3;
  record[2] = 'a';
  // An element past index 255 shows that the round trip carries more than the first 256 bytes.
  record[256] = 9;
  // Two equal records must both survive: duplicates are not merged.
  m_host.CMainFrameHost::StoreCoordinateSystemRecords({record, record});
  EXPECT_EQ(m_host.CMainFrameHost::GetStoredCoordinateSystemRecords(),
            (std::vector<CReceiverConfigRecord>{record, record}));

  m_registry.GetNavigationRegKey()->SetByte(regid::Navigation::Model, 6, eLogNever);
  EXPECT_EQ(m_host.CMainFrameHost::GetNavigationModel(), 6);
  m_host.CMainFrameHost::StoreDisplayIntensity(7);
  EXPECT_EQ(m_registry.GetCommonApplicationRegKey()->GetByte(regid::CommonApplication::DisplayIntensity), 7);
}

}  // namespace
