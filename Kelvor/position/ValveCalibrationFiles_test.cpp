/*
 * Checks that valve calibration tables survive the way from controllers to a file and back, and
 * that unusable text or paths leave the controllers' tables alone. The fixture sets up a registry
 * with the module and its serial, a root folder and two fake controllers, from which the writer
 * takes both file name and content. File tests go through that root folder, while the table-driven
 * load tests hand text straight to the loader's core.
 */
#include "Kelvor/position/ValveCalibrationFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/platform/Folders.h"
#include "gnc/testing/FakeValveController.h"
#include "host/file/testing/TempRoot.h"

namespace {

class ValveCalibrationFilesTest : public host::testing::CTempRootTest {
 protected:
  // The base runs first, as the folder and files made later lie in its temporary root. Module 1
  // and the serial bytes 0a 1b give the GX735_0a1b part of the file names expected below.
  void SetUp() override {
    CTempRootTest::SetUp();
    m_registry = std::make_unique<CMachineTestRegistry>(23);
    m_registry->SetByte(ESection::eControls, regid::Controls::ValveModule, 1);
    const BYTE serial[2] = {0x0a, 0x1b};
    CRegistryBlob blob;
    blob.SetData(2, serial);
    GetSectionKey(ESection::eControls)->SetBlob(regid::Controls::ValveModuleSerialNumber, blob, eLogNever);
    MakeFolder("Data");
    // Must be read before the root folder is replaced, since TearDown puts this value back.
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Data");
    // Differs from the left controller's name, so a file name shows which of the two controllers
    // it was built from.
    m_right.m_strName = "20230101_1200";
  }
  void TearDown() override {
    SetRootFolder(m_savedRoot);
    m_registry.reset();
    CTempRootTest::TearDown();
  }
  CValveControllerSet Both() { return {&m_left, &m_right, nullptr}; }

  std::unique_ptr<CMachineTestRegistry> m_registry;
  std::string m_savedRoot;
  // The argument is the valve mask that appears in the table header: 4 for the left controller, 1
  // for the right.
  CFakeValveController m_left{4};
  CFakeValveController m_right{1};
};

// The file holds the left table first; loading it back gives both tables and stores each.
TEST_F(ValveCalibrationFilesTest, WrittenFileLoadsBack) {
  m_left.m_strTable = "left";
  m_right.m_strTable = "right";
  EXPECT_EQ(WriteValveCalibrationFile(Both()), eValveFileWritten);
  const std::string name = "Data/GX735_0a1b_20240307_0905.vcal";
  const std::string text = ReadHost(name);
  EXPECT_EQ(text,
            "Valve Calibration Table (valve mask: 4, version: 2.0)\r\ntable left\r\nend\r\n"
            "Valve Calibration Table (valve mask: 1, version: 2.0)\r\ntable right\r\nend\r\n");
  EXPECT_TRUE(m_registry->Log().Contains("Valve calibration file written to storage card."));

  // Overwritten in memory so that the values checked after the load can only come from the file.
  m_left.m_strTable = m_right.m_strTable = "cleared";
  EXPECT_EQ(LoadValveCalibrationFile("\\Data\\GX735_0a1b_20240307_0905.vcal", Both()), eValveFileLoaded);
  EXPECT_EQ(m_left.m_strTable, "left");
  EXPECT_EQ(m_right.m_strTable, "right");
  EXPECT_EQ(m_left.m_nSaves + m_right.m_nSaves, 2);
  EXPECT_TRUE(m_registry->Log().Contains("Valve calibration (\\Data\\GX735_0a1b_20240307_0905.vcal) loaded"));
}

TEST_F(ValveCalibrationFilesTest, NoControllersWriteAnEmptyFileNamedWithoutCalibration) {
  // With all pointers null there is no section to write and no calibration name, so the file name
  // ends in a bare underscore; this still counts as written.
  EXPECT_EQ(WriteValveCalibrationFile({}), eValveFileWritten);
  EXPECT_TRUE(Exists("Data/GX735_0a1b_.vcal"));
  EXPECT_EQ(ReadHost("Data/GX735_0a1b_.vcal"), "");
}

TEST_F(ValveCalibrationFilesTest, FileNameFollowsTheModuleAndTheRightControllerWithoutALeftOne) {
  // The bytes 00 and ff show that each byte takes two lower-case digits, giving 00ff10.
  const BYTE serial[3] = {0x00, 0xff, 0x10};
  struct Case {
    int module;
    const char* name;
  } cases[] = {{1, "GX735"}, {5, "GX735"}, {2, "GX785"},       {3, "K7W3"},    {4, "HCU"},     {6, "ProgrammableValve"},
               {7, "GX739"}, {8, "IGC"},   {9, "Varnok VD-6"}, {0, "Unknown"}, {10, "Unknown"}};
  // The left pointer is null, so the name falls back to the right controller's. Modules 1 and 5
  // share a name, and 0 and 10 lie outside the table.
  for (const Case& c : cases)
    EXPECT_EQ(BuildValveCalibrationFileName(c.module, serial, 3, {nullptr, &m_right, nullptr}),
              std::string("\\Data\\") + c.name + "_00ff10_20230101_1200.vcal");
}

// A safe write that fails leaves the earlier file whole.
TEST_F(ValveCalibrationFilesTest, FailedWriteKeepsTheEarlierFile) {
  WriteHost("Data/GX735_0a1b_20240307_0905.vcal", "earlier");
  chmod(Host("Data/GX735_0a1b_20240307_0905.vcal").c_str(), 0444);
  EXPECT_EQ(WriteValveCalibrationFile(Both()), eValveFileNotWritten);
  EXPECT_EQ(ReadHost("Data/GX735_0a1b_20240307_0905.vcal"), "earlier");
  EXPECT_TRUE(m_registry->Log().Contains("Failed to write valve cal file to storage card."));
}

// The results are enum values: 1 loaded, 3 unreadable, 4 other module. An expected table "a" is
// the fake's starting content, so nothing was applied. A refused left table also keeps the valid
// right table after it from being applied, while a mask that no controller has is passed over and
// still gives 1.
TEST_F(ValveCalibrationFilesTest, LoadResults) {
  const std::string left = "Valve Calibration Table (valve mask: 4, version: 2.0)\r\n";
  const std::string right = "Valve Calibration Table (valve mask: 1, version: 2.0)\r\n";
  struct Case {
    const char* what;
    std::string text;
    int result;
    const char* leftTable;
    const char* rightTable;
  } cases[] = {
      {"both", left + "table L\r\nend\r\n" + right + "table R\r\nend\r\n", 1, "L", "R"},
      {"right then left", right + "table R\r\nend\r\n" + left + "table L\r\nend\r\n", 1, "L", "R"},
      {"version 1", "Valve Calibration Table (valve mask: 4, version: 1.0)\r\ntable L\r\n", 1, "L", "a"},
      {"unknown version", "Valve Calibration Table (valve mask: 4, version: 3.0)\r\ntable L\r\n", 3, "a", "a"},
      {"foreign module stops the right table", left + "table foreign\r\n" + right + "table R\r\n", 4, "a", "a"},
      {"no header", "table L\r\n", 3, "a", "a"},
      {"empty", "", 3, "a", "a"},
      {"mask of no controller", "Valve Calibration Table (valve mask: 2, version: 2.0)\r\ntable X\r\n", 1, "a", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New controllers for each case, so that the save counts start at 0 and no table carries over.
    CFakeValveController l(4), r(1);
    EXPECT_EQ(LoadValveCalibrationText(c.text, {&l, &r, nullptr}), c.result);
    EXPECT_EQ(l.m_strTable, c.leftTable);
    EXPECT_EQ(r.m_strTable, c.rightTable);
    // Only a table that loaded is stored.
    EXPECT_EQ(l.m_nSaves, l.m_strTable == "a" ? 0 : 1);
  }
}

// Mask 2 addresses the auxiliary controller. After the foreign left table the result stays 4,
// although the auxiliary table itself is valid.
TEST_F(ValveCalibrationFilesTest, TheAuxiliaryControllerTakesItsTableUnlessAnEarlierOneFailed) {
  const std::string left = "Valve Calibration Table (valve mask: 4, version: 2.0)\r\n";
  const std::string aux = "Valve Calibration Table (valve mask: 2, version: 2.0)\r\n";
  struct Case {
    const char* what;
    std::string text;
    int result;
    const char* auxTable;
  } cases[] = {
      {"after a loaded table", left + "table L\r\nend\r\n" + aux + "table X\r\nend\r\n", 1, "X"},
      {"after a foreign table", left + "table foreign\r\n" + aux + "table X\r\nend\r\n", 4, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFakeValveController l(4), r(1), x(2);
    EXPECT_EQ(LoadValveCalibrationText(c.text, {&l, &r, &x}), c.result);
    EXPECT_EQ(x.m_strTable, c.auxTable);
  }
}

TEST_F(ValveCalibrationFilesTest, PathsOutsideTheRootAndMissingFilesAreUnreadable) {
  // A valid left table beside the Data folder: if either outside path were followed, the left
  // controller's table would change.
  WriteHost("outside.vcal", "Valve Calibration Table (valve mask: 4, version: 2.0)\r\ntable L\r\n");
  // The first path begins below the root but climbs out through the dots, the second never enters
  // it, and the third is inside but names no file.
  for (const char* path : {"\\Data\\..\\outside.vcal", "\\outside.vcal", "\\Data\\missing.vcal"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(LoadValveCalibrationFile(path, Both()), eValveFileUnreadable);
  }
  EXPECT_EQ(m_left.m_strTable, "a");
  EXPECT_TRUE(m_registry->Log().Contains("Problem while loading valve cal file (\\outside.vcal) from storage card."));
}

}  // namespace
