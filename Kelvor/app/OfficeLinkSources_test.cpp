// The diagnostics facts the program gathers from its settings, through a registry object on a
// temporary hive, and the file the office writer makes of them.

#include "Kelvor/app/OfficeLinkSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/office/DiagnosticsFile.h"
#include "Kelvor/wizard/testing/KeptMessage.h"
#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/ui/dialogs/ProfileFiles.h"
#include "ShellLib/OperatingHoursMonitor.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "host/file/testing/TempRoot.h"
#include "settings/registry/Registry.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsEntryIDs.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {

namespace D = regid::Dimensions;
using Lines = std::vector<std::string>;

// Controls state answers by selector: configured (0), manual (2), auto (3), inactive auto (4).
class CControlsStates : public CMachineDeviceServices {
 public:
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int) override { return nullptr; }
  void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>* records) override { *records = m_records; }
  unsigned int GetControlsState(int kind) override { return kind >= 0 && kind < 5 ? m_states[kind] : 0; }
  bool IsControlsEngaged() override { return false; }
  void SetControlsInhibitFlags(unsigned int, bool, int) override {}
  void ReportDeviceStatusToControls(int) override {}
  void SelectControlMode(int, unsigned int, const std::vector<BYTE>&) override {}
  void ResumeNormalControl() override {}
  unsigned m_states[5] = {0, 0, 0, 0, 0};
  std::vector<CDeviceHandlerConnectionInfo> m_records;
  void AddDevice(const char* name, bool optional, const char* status) {
    CDeviceHandlerConnectionInfo record;
    record.m_strSystemDeviceName = name;
    record.m_bOptionFlag = optional ? 1 : 0;
    record.m_strStatusText = status;
    m_records.push_back(record);
  }
};

// A lift-and-tilt dozer: valve functions 4 and 1 are its lift and tilt tables.
struct CLiftTiltFacts : CRegistryMachineFacts {
  bool HasLiftAndTiltValves(const CRegistry&) const override { return true; }
};

// The file's lines as the writer makes them, without their line ends.
Lines WriteFile(const SDiagnosticsFacts& facts) {
  std::FILE* file = std::tmpfile();
  CDiagnosticsFileWriter writer(file, false);
  writer.WriteAll(facts);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  Lines lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
int CountStarting(const Lines& lines, const std::string& start) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}
// The index of the first line from `from` on, or -1.
int Find(const Lines& lines, const std::string& line, int from = 0) {
  for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
    if (lines[i] == line) return i;
  return -1;
}
// The titles in the order they stand in the file, each present.
void ExpectSectionsInOrder(const Lines& lines, const std::vector<std::string>& titles) {
  int at = 0;
  for (const std::string& title : titles) {
    const int found = Find(lines, title, at);
    EXPECT_GE(found, 0) << "missing or out of order: " << title;
    if (found >= 0) at = found + 1;
  }
}

class OfficeLinkSourcesTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    SetControlBoxType(1);
    m_services = std::make_shared<CControlsStates>();
    m_savedRoot = GetRootFolder();
    MakeFolder("Data");
    SetRootFolder("\\Data");
  }
  void TearDown() override {
    wizard::testing::KeepLatest<CK7W3SoftwareID>(nullptr, 0);
    wizard::testing::KeepLatest<CMachinePosition>(nullptr, 0);
    m_hours.reset();
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  SDiagnosticsFacts Gather(const std::string& gnc = {}) {
    SetMachineDeviceServices(m_services);
    return GatherProgramDiagnosticsFacts([gnc] { return gnc; });
  }
  // The counter file of the operating hours (auto, inactive auto, manual, indicate, total).
  void CountHours(const std::string& counts) {
    WriteHost("Data/OperatingHours.txt", counts);
    m_hours = std::make_unique<COperatingHoursMonitor>("\\Data");
  }
  // The newest position, its blade focus point at easting, northing and height.
  void KeepPosition(std::shared_ptr<CMachinePosition> position, const C3DCoord& focus) {
    position->GetFocusPoint(position->m_nBladeFocus) = focus;
    wizard::testing::KeepLatest<CMachinePosition>(std::move(position), 0);
  }
  std::shared_ptr<CControlsStates> m_services;
  std::unique_ptr<COperatingHoursMonitor> m_hours;
  std::string m_savedRoot;
};

// The diagnostics page's "GPS Accuracy Mode" line names the mode the operator works in.
TEST_F(OfficeLinkSourcesTest, TheAccuracyModeIsTheModeInUse) {
  CMachineTestRegistry registry(36);  // a grader
  for (int mode : {0, 1, 2}) {
    registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, mode);
    EXPECT_EQ(Gather().m_accuracyMode, mode);
  }
}

// The antenna setting is read as the number it is stored as, with no type error in the log.
TEST_F(OfficeLinkSourcesTest, TheAntennaSettingIsReadAsTheNumberItIsStored) {
  CMachineTestRegistry registry(33);
  WriteULong(ESection::eGPS, regid::GPS::AntennaType, 85);
  EXPECT_EQ(Gather().m_antennaSetting, 85);
  EXPECT_FALSE(registry.Log().Contains("Registry Error"));
}

// A dozer's file: every section a dozer has, in the file's order, each value from its setting.
TEST_F(OfficeLinkSourcesTest, ADozersFileHoldsEverySectionWithItsSettings) {
  CLiftTiltFacts facts;
  SetRegistryMachineFacts(&facts);
  CMachineTestRegistry registry(23);
  registry.Registry().BuildSections(23, true);  // with the valve calibration entries
  registry.Set(ESection::eCommonApplication, regid::CommonApplication::DemonstrationModeOn, true);
  registry.Set(ESection::eDimensions, D::VariableBladeAngle, true);
  registry.Set(ESection::eMachineApplication, regid::MachineApplication::ConfigAllowsAutos, true);
  registry.Set(ESection::eProduction, regid::Production::ProductionReportingStatus, true);
  registry.SetByte(ESection::eControls, regid::Controls::ValveType, 5);  // Mirendal
  registry.SetByte(ESection::eDimensions, D::KJ205MeasureupMethod, 3);
  registry.SetByte(ESection::eRadio, regid::Radio::X900MHzGPSNetworkNumber, 7);
  WriteDouble(ESection::eDimensions, D::CuttingEdgeAngle, 0.25, eLogNever);
  WriteDouble(ESection::eDimensions, D::MinimumBladeToPitchAngle, 0.125, eLogNever);
  WriteDouble(ESection::eDimensions, D::RipperWidth, 1.5, eLogNever);
  WriteDouble(ESection::eDimensions, D::RipperOffset, -0.25, eLogNever);
  WriteDouble(ESection::eDimensions, D::LeftAntennaBackFromCuttingEdgeBolts_n[0], 0.617, eLogNever);
  WriteDouble(ESection::eDimensions, D::LeftUW755LeanBack_n[0], 0.02, eLogNever);
  // Valve speed gains s: (cube root of s - 0.5) x 100 percent; 0.421875 = 0.75^3 gives 25.
  for (const char* key : {"Machine.Controls.LiftValveSpeed_3D", "Machine.GNC.GlobalMasterGainLift"})
    WriteStoreDouble(key, 0.421875);
  for (const char* key : {"Machine.Controls.TiltValveSpeed_3D", "Machine.GNC.GlobalMasterGainTilt"})
    WriteStoreDouble(key, 1.0);
  // Lift and tilt configured; lift under automatics, tilt manual.
  m_services->m_states[0] = 5;
  m_services->m_states[3] = 4;
  m_services->m_states[2] = 1;
  CValveCalibrationData table{};
  table.SetCount(2);
  table.SetSpeed(0, CValveCalibrationData::kRaise, 120);
  table.SetCommand(0, CValveCalibrationData::kRaise, 60);
  table.SetSpeed(0, CValveCalibrationData::kLower, 110);
  table.SetCommand(0, CValveCalibrationData::kLower, 55);
  table.SetSpeed(1, CValveCalibrationData::kRaise, 300);
  table.SetCommand(1, CValveCalibrationData::kRaise, 200);
  table.SetSpeed(1, CValveCalibrationData::kLower, 280);
  table.SetCommand(1, CValveCalibrationData::kLower, 190);
  ASSERT_TRUE(registry.Registry().SetValveCalibration(4, table, 1700000000));
  wizard::testing::KeepLatest(std::make_shared<const CK7W3SoftwareID>("GP_UI=1*GROUP=7*"), 0);
  m_services->AddDevice("Blade Slope Sensor", true, "Connected");
  CountHours("120\r\n5\r\n30\r\n0\r\n155");
  KeepPosition(std::make_shared<CMachinePosition>(0), C3DCoord{479840.33711, 6099885.91355, 101.25});

  const Lines f = WriteFile(Gather("GNC first line\nGNC second line"));
  ExpectSectionsInOrder(f, {"|  System Information              |", "|  Machine Information             |",
                            "|  Machine Status                  |", "|  Operating Hours                 |",
                            "|  Device Descriptors              |", "|  Mast Measureup                  |",
                            "|  Blade Dimensions                |", "|  Machine Measureup               |",
                            "|  Valve Calibration Table         |", "|Coordinates of Blade Tip w/ Focus |",
                            "|  Radio Settings                  |", "|  GNC Diagnostics                 |"});
  EXPECT_EQ(Find(f, "|  Mast Measureup Bolt Hole 0      |"), -1);
  // System
  EXPECT_TRUE(Has(f, "Operation Mode = Demonstration (playback) mode"));
  EXPECT_TRUE(Has(f, "Manager Mode = Disabled"));
  EXPECT_TRUE(std::any_of(f.begin(), f.end(), [](const std::string& line) {
    return line.rfind("Software Version = ", 0) == 0;
  })) << "the version block";
  // Machine
  EXPECT_TRUE(Has(f, "Blade = Angled"));
  EXPECT_TRUE(Has(f, "Valve Type = Mirendal"));
  // Status
  EXPECT_TRUE(Has(f, "Lift Controls = Auto"));
  EXPECT_TRUE(Has(f, "Tilt Controls = Manual"));
  EXPECT_TRUE(Has(f, "Production Reporting = On"));
  EXPECT_TRUE(Has(f, "Left Valve Speed = 25"));
  EXPECT_TRUE(Has(f, "Right Valve Speed = 50"));
  // The device list, in the machine section and again among the descriptors.
  EXPECT_EQ(CountStarting(f, "Blade Slope Sensor (optional), Status = Connected"), 2);
  // Operating hours from the counter file.
  EXPECT_TRUE(Has(f, "Minutes in Auto          = 120"));
  EXPECT_TRUE(Has(f, "Minutes in Manual        = 30"));
  EXPECT_TRUE(Has(f, "Total Minutes            = 155"));
  // Devices
  EXPECT_TRUE(Has(f, "Brackentide K7:W3 - Software Group Information = GP_UI=1*GROUP=7*"));
  // Mast measure-up
  EXPECT_TRUE(Has(f, "Mast Height To = Top of GPS Lower Housing"));
  EXPECT_TRUE(Has(f, "Left UW755 Lean Back = 0.020"));
  EXPECT_TRUE(Has(f, "Variable Blade Angle = Yes"));
  EXPECT_TRUE(Has(f, "Left Mast Back From Cutting Edge Bolts\t\t= 0.617m"));
  // Blade and machine measure-up
  EXPECT_TRUE(Has(f, "Cutting Edge Angle = 0.250"));
  EXPECT_TRUE(Has(f, "Minimum Blade to Pitch Angle = 0.125"));
  EXPECT_TRUE(Has(f, "Ripper Width = 1.500m"));
  EXPECT_TRUE(Has(f, "Ripper Offset = -0.250m"));
  EXPECT_EQ(Find(f, "Machine Front Forward Of Blade = 0.000m"), -1) << "not on a dozer";
  // The lift valve's table, its raise and lower entries side by side.
  const int valve = Find(f, "|  Valve Calibration Table         |");
  ASSERT_GE(valve, 0);
  EXPECT_EQ(f[valve + 3], "Lift\t\t\t\tLift");
  EXPECT_EQ(f[valve + 6], "120\t\t60\t\t110\t\t55");
  EXPECT_EQ(f[valve + 7], "300\t\t200\t\t280\t\t190");
  // The blade focus point: northing and easting each where their names say.
  EXPECT_TRUE(Has(f, "Northing = 6099885.91355m"));
  EXPECT_TRUE(Has(f, "Easting  = 479840.33711m"));
  EXPECT_TRUE(Has(f, "Height   = 101.25000m"));
  // Radio: the 900 MHz network number is held, the ZWJ radio's too (its default), the GPS one
  // of 2400 MHz as well.
  EXPECT_TRUE(Has(f, "900 MHz Network Number= 7"));
  // GNC text, one line per line.
  const int gnc = Find(f, "|  GNC Diagnostics                 |");
  ASSERT_GE(gnc, 0);
  ASSERT_GE(static_cast<int>(f.size()), gnc + 4);
  EXPECT_EQ(f[gnc + 2], "GNC first line");
  EXPECT_EQ(f[gnc + 3], "GNC second line");
  SetRegistryMachineFacts(nullptr);
}

// A grader's file: one mast measure-up section per defined bolt-hole position, titled with the
// position (0 to 6), and no dozer's "Mast Measureup" section.
TEST_F(OfficeLinkSourcesTest, AGradersFileHasASectionPerDefinedBoltHole) {
  CMachineTestRegistry registry(24);
  // One GNSS mast, fixed, on the left, measured up at hole 7 only.
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 2);
  registry.SetByte(ESection::eDimensions, D::LeftMastType, 2);
  registry.SetByte(ESection::eDimensions, D::RightMastType, 0);
  registry.SetByte(ESection::eDimensions, D::MastMountingLocation, 1);
  registry.SetByte(ESection::eDimensions, D::CurrentMastMountingLocation, 1);
  for (int hole = 0; hole < 6; ++hole) registry.Set(ESection::eDimensions, D::BoltHoleDefined_n[hole], false);
  registry.Set(ESection::eDimensions, D::BoltHoleDefined_n[6], true);
  WriteDouble(ESection::eDimensions, D::LeftMastTopHeightAboveBolts_n[6], 3.5, eLogNever);
  WriteDouble(ESection::eDimensions, D::LeftAntennaBackFromCuttingEdgeBolts_n[6], 0.125, eLogNever);
  WriteDouble(ESection::eDimensions, D::LeftAntennaInFromBladeTip_n[6], 0.25, eLogNever);
  WriteDouble(ESection::eDimensions, D::LinkedCalibrationOffset_n[6], 0.05, eLogNever);
  registry.SetByte(ESection::eDimensions, D::KJ205MeasureupMethod, 0);

  const Lines f = WriteFile(Gather());
  ExpectSectionsInOrder(f, {"|  Machine Status                  |", "|  Mast Measureup Bolt Hole 6      |",
                            "|  Blade Dimensions                |", "|  Machine Measureup               |",
                            "|  Operating Hours                 |"});
  for (int position = 0; position < 6; ++position)
    EXPECT_EQ(Find(f, "|  Mast Measureup Bolt Hole " + std::to_string(position) + "      |"), -1) << position;
  EXPECT_EQ(Find(f, "|  Mast Measureup                  |"), -1);
  const int hole = Find(f, "|  Mast Measureup Bolt Hole 6      |");
  ASSERT_GE(hole, 0);
  EXPECT_EQ(f[hole + 2], "Mast Height To = Center of QYJ Target");
  EXPECT_EQ(f[hole + 3], "Linked Calibration Offset\t\t\t= 0.050m");
  EXPECT_EQ(f[hole + 6], "Left Mast Back From Cutting Edge Bolts\t\t= 0.125m");
  EXPECT_EQ(f[hole + 7], "Left Mast above Cutting Edge Bolts\t\t= 3.500m");
  EXPECT_EQ(f[hole + 8], "Left Mast In From Blade Tip\t\t\t= 0.250m");
}

// Without a text from the device handlers there is no GNC section.
TEST_F(OfficeLinkSourcesTest, NoDiagnosticTextNoGNCSection) {
  CMachineTestRegistry registry(23);
  EXPECT_EQ(Find(WriteFile(Gather()), "|  GNC Diagnostics                 |"), -1);
}

// An excavator's file: its own sections instead of the blade's, each value from its setting.
TEST_F(OfficeLinkSourcesTest, AnExcavatorsFileHoldsEverySectionWithItsSettings) {
  CMachineTestRegistry registry(25);
  registry.Set(ESection::eDimensions, D::BoomCalibrateInvert, false);
  registry.Set(ESection::eDimensions, D::kStickCalibrateInvert, true);
  registry.Set(ESection::eDimensions, D::ExcavatorLaserCatcherInvert, true);
  WriteStoreInt("Machine.Dimensions.Hex.LaserCatcherEnabled", 1);
  WriteStoreDouble("Machine.Dimensions.Hex.StickLength_BG", 2.9);
  WriteStoreDouble("Machine.Dimensions.Hex.MachineWidth", 3.125);
  GetSectionKey(ESection::eDimensions)->SetCoord(D::LeftMeasureupMast, C3DCoord{1, 2, 3}, eLogNever);
  CBucketParameters ditch;
  ditch.LengthGJ = 1.25;
  ditch.Width = 1.8;
  ditch.TiltMechanismStyle = 1;
  ditch.WriteToBucket(CExcavatorBucket::kBucketsPath, "DITCH", nullptr);
  SelectExcavatorBucket("DITCH");
  // A profile of two steps: its points are the running sums.
  MakeFolder("Data/.Profile");
  C2DHexProfile trench("Trench");
  ASSERT_TRUE(trench.InsertAtCursor({1.0, 0.0}));
  ASSERT_TRUE(trench.InsertAtCursor({2.0, -0.5}));
  ASSERT_TRUE(C2DHexProfile::SaveProfile(GetProfileFileName("Trench"), trench));
  // The body sensor's calibration and one boom sensor reading: 0.5 rad with the far pin 2 m below
  // on a 5 m boom gives 0.5 - asin(0.4) = 5.0697113 degrees.
  m_services->AddDevice("Body Pitch and Roll Sensor", false, "Connected");
  m_services->AddDevice("Boom Sensor", false, "Connected");
  WriteStoreDouble("Machine.KV635.KV635PitchCalibrationAngle", 0.01);
  WriteStoreDouble("Machine.KV635.KV635RollCalibrationAngle", -0.02);
  WriteStoreDouble("Machine.Dimensions.Hex.BoomLength_AB", 5.0);
  GetSectionKey(ESection::eDimensions)
      ->SetKV655CalibrationObservations(D::KV655BoomCalibration, {{{0.5, -2.0}}}, eLogNever);
  registry.SetByte(ESection::eRadio, regid::Radio::X450MHzGPSRadioChannel, 12);
  CountHours("0\r\n0\r\n0\r\n45\r\n45");
  KeepPosition(std::make_shared<CExcavatorMachinePosition>(0), C3DCoord{479840.5, 6099885.25, 98.5});

  const Lines f = WriteFile(Gather("GNC line"));
  ExpectSectionsInOrder(f, {"|  System Information              |", "|  Machine Information             |",
                            "|  Machine Status                  |", "|  Operating Hours                 |",
                            "|  Device Descriptors              |", "|  Sensor Orientation              |",
                            "|  Machine Measureup               |", "|  Sensor Calibration              |",
                            "|  Bucket Definitions              |", "|  Profile Definitions             |",
                            "|Coordinates of Blade Tip w/ Focus |", "|  Radio Settings                  |",
                            "|  GNC Diagnostics                 |"});
  EXPECT_EQ(Find(f, "|  Blade Dimensions                |"), -1);
  EXPECT_EQ(Find(f, "|  Valve Calibration Table         |"), -1);
  for (const std::string& line : f) EXPECT_EQ(line.find("Valve Speed"), std::string::npos) << line;
  EXPECT_TRUE(Has(f, "Boom Sensor Side = Right"));
  EXPECT_TRUE(Has(f, "Stick Sensor Side = Left"));
  EXPECT_TRUE(Has(f, "Laser Catcher Present = Yes"));
  EXPECT_TRUE(Has(f, "Laser Catcher Connector = Up"));
  EXPECT_TRUE(Has(f, "Length B-G Stick = 2.900m"));
  EXPECT_TRUE(Has(f, "Machine Width = 3.125m"));
  EXPECT_TRUE(Has(f, "LeftMast: (N, E,  E) 1.000, 2.000, 3.000"));
  EXPECT_TRUE(Has(f, "Length A-B Boom = 5.000m"));
  // Sensor calibration: the body sensor's offsets in degrees, the boom's reading with what it
  // says (half a turn on, as the sensor's angle lies near zero), the sensors without readings.
  EXPECT_TRUE(Has(f, "Body Pitch and Roll Sensor Pitch Calibration Offset = 0.573"));
  EXPECT_TRUE(Has(f, "Body Pitch and Roll Sensor Roll Calibration Offset = -1.146"));
  EXPECT_TRUE(Has(f, "Boom Sensor Boom Calibration (1 Readings, Boom Length = 5.000m)"));
  EXPECT_TRUE(Has(f,
                  "Boom Sensor Boom Offset Degrees 1 of 1: 28.6478898 Height Difference: -2.000m "
                  "Calibration Angle: 185.0697113"));
  EXPECT_TRUE(Has(f, "Boom Sensor Calibration Angle Degrees = 5.0697113"));
  EXPECT_TRUE(Has(f, "Stick Stick Has No Calibration Data"));
  EXPECT_TRUE(Has(f, "VZQ Arm Sensors Bucket Has No Calibration Data"));
  EXPECT_EQ(CountStarting(f, "Internal Angle DGB = 3.37898"), 1);
  EXPECT_TRUE(Has(f, "Minutes in Indicate      = 45"));
  EXPECT_TRUE(Has(f, "Northing = 6099885.25000m"));
  EXPECT_TRUE(Has(f, "Easting  = 479840.50000m"));
  EXPECT_TRUE(Has(f, "450MHz Channel = 12"));
  // The store may hold other tests' buckets as well: the head line's numbers are not ours.
  EXPECT_TRUE(std::any_of(f.begin(), f.end(), [](const std::string& line) {
    const std::string end = " = \"DITCH\" (Current Bucket)";
    return line.rfind("Bucket ", 0) == 0 && line.size() > end.size() &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
  }));
  EXPECT_TRUE(Has(f, "\"DITCH\" LengthA(G-J) = 1.250m"));
  EXPECT_TRUE(Has(f, "\"DITCH\" Width = 1.800m"));
  EXPECT_TRUE(Has(f, "\"DITCH\" TiltMechanismStyle = On Bucket"));
  EXPECT_TRUE(Has(f, "\"DITCH\" Length jk = 1e+308"));
  EXPECT_TRUE(Has(f, "Profile 1 of 1: \"Trench\""));
  EXPECT_TRUE(Has(f, "Trench\\Point 1 of 2 = {1.000, 0.000}"));
  EXPECT_TRUE(Has(f, "Trench\\Point 2 of 2 = {3.000, -0.500}"));
}

}  // namespace
