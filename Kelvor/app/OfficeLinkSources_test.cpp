// The diagnostics facts the program gathers from its settings, through a registry object on a
// temporary hive.

#include "Kelvor/app/OfficeLinkSources.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/office/DiagnosticsFile.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/registry/Registry.h"
#include "settings/schema/SensorSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

class OfficeLinkSourcesTest : public ::testing::Test {
 protected:
  OfficeLinkSourcesTest() {
    SetControlBoxType(1);
    m_registry.BuildSections(kGraderType, false);
    SetApplicationRegistry(&m_registry);
  }
  ~OfficeLinkSourcesTest() override { SetApplicationRegistry(nullptr); }

  static constexpr BYTE kGraderType = 36;
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CRegistry m_registry{&m_root};
};

// The diagnostics page's "GPS Accuracy Mode" line names the mode the operator works in.
TEST_F(OfficeLinkSourcesTest, TheAccuracyModeIsTheModeInUse) {
  for (BYTE mode : {0, 1, 2}) {
    WriteByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, mode, eLogNever);
    EXPECT_EQ(GatherProgramDiagnosticsFacts().m_accuracyMode, mode);
  }
}

}  // namespace
