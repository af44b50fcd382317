#include "Kelvor/office/DiagnosticsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/testing/TemporaryFolder.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Written(const SDiagnosticsFacts& facts, bool html) {
  host::testing::CTemporaryFolder folder("diag");
  const std::string path = folder.File("out.dia");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  CDiagnosticsFileWriter writer(file, html);
  writer.WriteAll(facts);
  EXPECT_TRUE(writer.IsGood());
  std::fclose(file);
  return ReadWhole(path);
}

SDiagnosticsFacts Common(int type, const char* subClass) {
  SDiagnosticsFacts f;
  f.m_utc = {2026, 12, 16, 22, 5, 30};
  f.m_productLines = {"Grade guidance"};
  f.m_versionLines = {"Version 4.2.0"};
  f.m_managerModeLine = "Manager Mode = Off";
  f.m_externalFree = 1234567;
  f.m_internalFree = 7654321;
  f.m_availableRam = 52428800;
  f.m_machineType = type;
  f.m_subClassName = subClass;
  f.m_machineName = "Unit 7";
  f.m_bHasDataRadio = true;
  f.m_radioType = 2;
  f.m_bLightbars = true;
  f.m_devices = {{"Control box", false, "OK", "1.2.3", "0.9"}, {"Lightbar", true, "", "", ""}};
  f.m_positionStatusLines = {"Position Status = Fixed"};
  f.m_guidanceLines = {"Guidance Method = 3D"};
  f.m_design = "Site A";
  f.m_bLiftAndTilt = true;
  f.m_autoControls = 4;
  f.m_manualControls = 1;
  f.m_accuracyMode = 1;
  f.m_b3DGuidance = true;
  f.m_valveSpeeds3D[0] = 1.0;
  f.m_valveSpeeds3D[1] = 3.375;
  f.m_minutes[0] = 120;
  f.m_minutes[4] = 600;
  f.m_softwareGroup = "G12";
  f.m_focus = SDiagnosticsPoint{2000.5, 5000.12345, 101.25};  // easting, northing, height
  f.m_network900 = 3;
  f.m_bWirelessComms = true;
  f.m_gncText = "valve 1 ok\nvalve 2 ok\n";
  return f;
}

SDiagnosticsFacts Dozer() {
  SDiagnosticsFacts f = Common(23, "Dozer");
  f.m_mastMounting = 5;
  f.m_leftMastType = "UW755";
  f.m_rightMastType = "UW755";
  f.m_bBladeAngled = true;
  f.m_configuredControls = 5;
  f.m_valveType = 2;
  f.m_valveName = "Proportional";
  f.m_mastMountingName = "Left and Right";
  f.m_leftMast[0] = 0.5;
  f.m_leftMast[1] = 1.75;
  f.m_leftMast[2] = 0.1;
  f.m_bladeHeight = 1.2;
  f.m_bladeWidth = 3.8;
  f.m_valveTables = {{"Lift", {2026, 11, 2, 8, 30, 0}, {{10, 140, 12, 100}, {20, 300, 22, 60}}}, {"Tilt", {}, {}}};
  return f;
}

SDiagnosticsFacts Grader() {
  SDiagnosticsFacts f = Common(24, "Motor Grader");
  f.m_bLiftAndTilt = false;
  f.m_bTwoLiftSides = true;
  f.m_autoControls = 4 | 1;
  f.m_inactiveAutoControls = 2;
  f.m_mastMounting = 1;
  f.m_leftMastType = "UW755";
  f.m_configuredControls = 7;
  f.m_valveType = 7;
  f.m_valveName = "Valve module";
  f.m_sideshiftValveType = 1;
  f.m_sideshiftValveName = "On/off";
  f.m_boltHoles = {{0, 1, 0.012, {{"Left", 0.5, 1.0, 0.2, 2.1, 0.05}}},
                   {2, 4, std::nullopt, {{"Left", 0, 0, 0, 0, 0}, {"Right", 1, 2, 3, 4, 5}}}};
  f.m_referenceBoltHole = 5;
  f.m_bTindrell = true;
  f.m_aFrameLength = 4.25;
  return f;
}

SDiagnosticsFacts Excavator() {
  SDiagnosticsFacts f = Common(25, "Excavator");
  f.m_bLiftAndTilt = false;
  f.m_bUsesDesigns = true;
  f.m_design.clear();
  f.m_bVABoom = true;
  f.m_stickRight = true;
  f.m_bLaserCatcher = true;
  for (int i = 0; i < 18; ++i) f.m_excavatorLengths.push_back(0.25 * i);
  f.m_points[0] = {1.5, 2.5, 3.5};
  f.m_sensorCalibrationLines = {"Boom Sensor Calibration Angle Degrees = 1.2345678"};
  SDiagnosticsBucket bucket;
  bucket.m_name = "Ditch";
  bucket.m_bCurrent = true;
  bucket.m_width = 1.8;
  bucket.m_jk = 0.3;
  bucket.m_tiltStyle = 2;
  SDiagnosticsBucket trench;
  trench.m_name = "Trench";
  f.m_buckets = {bucket, trench};
  f.m_profiles = {{"V", {{0, 0}, {1.0, -0.5}, {1.0, 0.5}}}};
  f.m_focus.reset();
  f.m_gncText.clear();
  return f;
}

// The files are the reviewed references; QUENRIX_UPDATE_REFERENCES=1 writes them anew.
TEST(DiagnosticsFile, DozerGraderAndExcavatorFilesPlainAndHtml) {
  const struct {
    const char* name;
    SDiagnosticsFacts facts;
  } cases[] = {{"dozer", Dozer()}, {"grader", Grader()}, {"excavator", Excavator()}};
  for (const auto& c : cases) {
    for (bool html : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (html ? " html" : ""));
      const std::string reference =
          std::string(QUENRIX_TESTDATA_DIR) + "/office/diagnostics/" + c.name + (html ? ".html" : ".dia");
      const std::string text = Written(c.facts, html);
      if (std::getenv("QUENRIX_UPDATE_REFERENCES") != nullptr) std::ofstream(reference, std::ios::binary) << text;
      EXPECT_EQ(text, ReadWhole(reference));
      // Every line ends the same way; a section starts with its own empty line.
      size_t lines = 0, at = 0;
      const std::string end = html ? "<br>\r\n" : "\r\n";
      for (size_t next; (next = text.find(end, at)) != std::string::npos; at = next + end.size()) ++lines;
      EXPECT_EQ(at, text.size());
      EXPECT_GT(lines, 40u);
    }
  }
  const std::string dozer = Written(Dozer(), false), grader = Written(Grader(), false);
  EXPECT_EQ(dozer.find("Mast Measureup Bolt Hole"), std::string::npos);
  EXPECT_NE(dozer.find("|  Mast Measureup                  |"), std::string::npos);
  EXPECT_NE(grader.find("|  Mast Measureup Bolt Hole 2      |"), std::string::npos);
  EXPECT_EQ(grader.find("|  Mast Measureup                  |"), std::string::npos);
}

// Control lines test Auto, then Inactive Auto, then Manual; valve speeds are the dialog's
// percentages of the stored factors; the head line's hour is not padded.
TEST(DiagnosticsFile, ControlLinesValveSpeedsAndTheHead) {
  SDiagnosticsFacts f = Common(23, "Dozer");
  f.m_utc = {2026, 3, 3, 9, 5, 7};
  f.m_bLiftAndTilt = true;
  f.m_bTwoLiftSides = false;
  f.m_autoControls = 0;
  f.m_inactiveAutoControls = 1;  // tilt
  f.m_manualControls = 1 | 4;    // tilt and lift
  f.m_b3DGuidance = false;
  f.m_valveSpeeds2D[0] = 2.0;
  f.m_valveSpeeds2D[1] = 0.125;
  const std::string text = Written(f, false);
  for (const char* line :
       {"\r\nLift Controls = Manual\r\n", "\r\nTilt Controls = Inactive Auto\r\n", "\r\nLeft Valve Speed = 76\r\n",
        "\r\nRight Valve Speed = 0\r\n", "Diagnostics file created on Mar 03, 2026 at 9:05:07.\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("Aux Valve Speed"), std::string::npos);
  f.m_b3DGuidance = true;
  f.m_valveSpeeds3D[0] = 1.0;
  f.m_valveSpeeds3D[1] = 3.375;
  f.m_valveSpeeds3D[2] = 0;
  const std::string threeD = Written(f, false);
  for (const char* line :
       {"\r\nLeft Valve Speed = 50\r\n", "\r\nRight Valve Speed = 100\r\n", "\r\nAux Valve Speed = 0\r\n"})
    EXPECT_NE(threeD.find(line), std::string::npos) << line;
}

// The mast line by the mounting code, the radio line by the radio type.
TEST(DiagnosticsFile, MastAndRadioLines) {
  const struct {
    int mounting;
    const char* line;  // null: no mast line
  } masts[] = {{0, "No masts mounted"},
               {1, "L1 on left"},
               {2, "R2 on right"},
               {3, "L1 on center"},
               {4, "L1 on cab"},
               {5, "L1 on left, R2 on right"},
               {6, "L1 on left, R2 on center"},
               {7, "L1 on center, R2 on right"},
               {8, nullptr}};
  for (const auto& m : masts) {
    SDiagnosticsFacts f = Common(23, "Dozer");
    f.m_mastMounting = m.mounting;
    f.m_leftMastType = "L1";
    f.m_rightMastType = "R2";
    const std::string text = Written(f, false);
    if (m.line) {
      EXPECT_NE(text.find(std::string("\r\n") + m.line + "\r\n"), std::string::npos) << m.mounting;
    } else {
      EXPECT_EQ(text.find(" on left"), std::string::npos);
      EXPECT_EQ(text.find("No masts mounted"), std::string::npos);
    }
  }
  const char* radios[] = {"Radio = Corvane", "Radio = Third party", "Radio = QWK09X Internal", "Radio = Unknown"};
  for (int type = 0; type < 4; ++type) {
    SDiagnosticsFacts f = Common(23, "Dozer");
    f.m_bHasDataRadio = true;
    f.m_radioType = type;
    EXPECT_NE(Written(f, false).find(std::string("\r\n") + radios[type] + "\r\n"), std::string::npos) << type;
  }
}

TEST(DiagnosticsFile, NamesAndNumberFormats) {
  EXPECT_EQ(DiagnosticsFileName({2026, 3, 3, 9, 5, 7}), "Diag03Mar2026_090507.dia");
  EXPECT_EQ(DiagnosticsFileName({2026, 12, 16, 22, 5, 30}), "Diag16Dec2026_220530.dia");
  EXPECT_STREQ(GetMonthAbbreviation(0), "XXX");
  EXPECT_STREQ(GetMonthAbbreviation(13), "XXX");
  const struct {
    double value;
    const char* expected;
  } values[] = {{123.4, "Not Set"}, {100.0, "Not Set"}, {-100.0, "-100.000m"}, {99.9994, "99.999m"}, {0.5, "0.500m"}};
  for (const auto& v : values) EXPECT_EQ(FormatValueOrText(v.value, "Not Set", "m"), v.expected) << v.value;
  EXPECT_EQ(Format3DPoint({1.0, 1e308, -2.5}), "1.000, Null, -2.500");
}

TEST(DiagnosticsFile, CreatingTheFileAnswersOneStatus) {
  host::testing::CTemporaryFolder root("diag-root");
  SetDiagnosticsFactsSource([] { return Dozer(); });
  const std::string name = "Diag16Dec2026_220530.dia";
  const struct {
    const char* what;
    bool card;
    uint64_t free;
    bool inTransfer;
    std::string folder;
    int status;
  } cases[] = {
      {"written", true, 512000, false, root.Path(), 0},
      {"in a transfer", true, 512000, true, root.Path(), 7},
      {"no card", false, 512000, false, root.Path(), 3},
      {"no room", true, 511999, false, root.Path(), 14},
      {"the folder is missing", true, 512000, false, root.File("missing"), 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(root.File(name));
    SDiagnosticsFileQueries queries;
    queries.m_isInTransfer = [&](const std::string& p) { return c.inTransfer && p == c.folder + "/" + name; };
    queries.m_cardPresent = [&] { return c.card; };
    queries.m_freeBytes = [&] { return c.free; };
    std::string gotName, gotPath;
    EXPECT_EQ(CreateZOLKDiagFile(c.folder, queries, &gotName, &gotPath), c.status);
    EXPECT_EQ(gotName, name);
    EXPECT_EQ(std::filesystem::exists(root.File(name)), c.status == 0);
    if (c.status == 0) {
      EXPECT_EQ(ReadWhole(gotPath), Written(Dozer(), false));
    }
  }
  SetDiagnosticsFactsSource(nullptr);
}

TEST(DiagnosticsFile, AFullCardMakesTheWriteFail) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  CDiagnosticsFileWriter writer(full, false);
  writer.WriteAll(Dozer());
  EXPECT_FALSE(writer.IsGood());
  std::fclose(full);
}

}  // namespace
