// The diagnostics facts the program gathers from its settings, through a registry object on a
// temporary hive.

#include "Kelvor/app/OfficeLinkSources.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/office/DiagnosticsFile.h"
#include "SharedLib/platform/ControlBox.h"
#include "settings/schema/SensorSections.h"

namespace {

// The diagnostics page's "GPS Accuracy Mode" line names the mode the operator works in.
TEST(OfficeLinkSources, TheAccuracyModeIsTheModeInUse) {
  SetControlBoxType(1);
  CMachineTestRegistry registry(36);  // a grader
  for (int mode : {0, 1, 2}) {
    registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, mode);
    EXPECT_EQ(GatherProgramDiagnosticsFacts().m_accuracyMode, mode);
  }
}

}  // namespace
