#include "settings/access/SettingsAccessors.h"

#include <gtest/gtest.h>

#include <regex>

#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/file/testing/TempRoot.h"
#include "host/registry/Registry.h"
#include "settings/RegistryHelpers.h"
#include "settings/access/SettingsNeighbours.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

constexpr LONG M = 2147483647;

class SettingsAccessors : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    host::SetRegistryHivePath(Host("hive.db"));
    Build(24);
  }
  void TearDown() override {
    SetApplicationRegistry(nullptr);
    SetSettingsAccessorHooks({});
    m_pRegistry.reset();
    host::CloseRegistryHive();
    CTempRootTest::TearDown();
  }
  void Build(BYTE machineType) {
    SetApplicationRegistry(nullptr);
    m_pRegistry.reset();
    m_pRegistry = std::make_unique<CRegistry>();
    m_pRegistry->BuildSections(machineType, false);
    m_pRegistry->ValidateEntries(false);
    SetApplicationRegistry(m_pRegistry.get());
    m_facts = {};
    m_facts.m_nMachineType = machineType;
    m_facts.m_bIsGrader = machineType == 24;
    SetSettingsAccessorHooks({[this] { return m_facts; }, nullptr, nullptr});
  }
  CKelvorRegKey* Dimensions() const { return m_pRegistry->GetDimensionsRegKey(); }
  CKelvorRegKey* Guidance() const { return m_pRegistry->GetOnlineGuidanceRegKey(); }
  // Bolt hole n of the left mast fully measured (the right mast not fitted).
  void DefineBoltHole(int n) {
    using namespace regid::Dimensions;
    Dimensions()->SetBool(BoltHoleDefined_n[n - 1], true, eLogNever);
    Dimensions()->SetByte(LeftMastType, 1, eLogNever);
    Dimensions()->SetByte(RightMastType, 0, eLogNever);
    Dimensions()->SetDouble(LeftMastTopHeightAboveBolts_n[n - 1], 2.5, eLogNever);
    Dimensions()->SetDouble(LeftAntennaBackFromCuttingEdgeBolts_n[n - 1], 0.3, eLogNever);
    Dimensions()->SetDouble(LeftAntennaInFromBladeTip_n[n - 1], 0.2, eLogNever);
  }
  std::vector<BYTE> Blob(const CRegEntryID& id) const {
    const CRegistryBlob blob = m_pRegistry->GetPartialSettingsRegKey()->GetBlob(id);
    return std::vector<BYTE>(blob.GetData(), blob.GetData() + blob.GetSize());
  }

  std::unique_ptr<CRegistry> m_pRegistry;
  CAccessorMachineFacts m_facts;
};

TEST_F(SettingsAccessors, SelectedElementEncodesItsKind) {
  int kind = -1;
  SetSelectedElementID(5, 2);
  EXPECT_EQ(Guidance()->GetLong(regid::OnlineGuidance::ElementID), 32773);
  EXPECT_EQ(GetSelectedElementID(&kind), 5);
  EXPECT_EQ(kind, 2);

  struct Case {
    LONG stored;
    LONG id;
    int kind;
  };
  const Case cases[] = {{2147483644, 2147450876, 2}, {32768, 0, 2},  {32767, 32767, 0}, {-1, -1, 0},
                        {M - 2, M - 2, 1},           {M - 1, M - 1, 1}, {M, M, 3}};
  for (const Case& c : cases) {
    SetSelectedElementID(c.stored, 0);
    EXPECT_EQ(GetSelectedElementID(&kind), c.id) << c.stored;
    EXPECT_EQ(kind, c.kind) << c.stored;
  }
}

TEST_F(SettingsAccessors, SelectedElementText) {
  // The special identifiers are tested before the kind: 32768 + 1000 is "-LL".
  SetSelectedElementID(1000, 2);
  EXPECT_EQ(GetSelectedElementText(), LoadResourceString(2579));
  SetSelectedElementID(M, 0);
  EXPECT_EQ(GetSelectedElementText(), LoadResourceString(1269));

  SetSelectedElementID(7, 2);
  EXPECT_EQ(GetSelectedElementText(), "") << "no list in the latest-message store";
  SetSettingsAccessorHooks({[this] { return m_facts; }, nullptr, [](LONG id, std::string* name) {
                              *name = id == 7 ? "Ridge" : "?";
                              return true;
                            }});
  EXPECT_EQ(GetSelectedElementText(), "Ridge");

  for (const auto& [id, text] : std::vector<std::pair<LONG, std::string>>{{5, "+5"}, {-3, "-3"}, {0, "0"}}) {
    SetSelectedElementID(id, 0);
    EXPECT_EQ(GetSelectedElementText(), text);
  }
}

TEST_F(SettingsAccessors, LinkedCalibrationOffsetFollowsTheGradersBoltHole) {
  using namespace regid::Dimensions;
  Dimensions()->SetByte(CurrentBoltHole, 3, eLogNever);
  Dimensions()->SetDouble(LinkedCalibrationOffset_n[0], 0.5, eLogNever);
  Dimensions()->SetDouble(LinkedCalibrationOffset_n[2], 0.25, eLogNever);
  // Hole 3 not measured: nothing to read or write.
  EXPECT_EQ(GetLinkedCalibrationOffset(), 1e308);
  EXPECT_FALSE(SetLinkedCalibrationOffset(0.75));
  EXPECT_EQ(Dimensions()->GetDouble(LinkedCalibrationOffset_n[2]), 0.25);
  EXPECT_EQ(GetLinkedCalibrationOffsetEntry(), &LinkedCalibrationOffset_n[0]);

  DefineBoltHole(3);
  EXPECT_EQ(GetLinkedCalibrationOffset(), 0.25);
  EXPECT_TRUE(SetLinkedCalibrationOffset(0.75));
  EXPECT_EQ(Dimensions()->GetDouble(LinkedCalibrationOffset_n[2]), 0.75);
  EXPECT_EQ(GetLinkedCalibrationOffsetEntry(), &LinkedCalibrationOffset_n[2]);

  Dimensions()->SetDouble(LinkedElevationOffsetAdjustment, 0.1, eLogNever);
  ClearLinkedCalibrationOffsets();
  for (const CRegEntryID& id : LinkedCalibrationOffset_n) EXPECT_EQ(Dimensions()->GetDouble(id), 1e308) << id.m_pszName;
  EXPECT_EQ(Dimensions()->GetDouble(LinkedElevationOffsetAdjustment), 0);

  // Other machine types use hole 1; the excavator family has no linked offset.
  Build(23);
  Dimensions()->SetDouble(LinkedCalibrationOffset_n[0], 0.5, eLogNever);
  EXPECT_EQ(GetLinkedCalibrationOffset(), 0.5);
  m_facts.m_nMachineType = 25;
  m_facts.m_bIsExcavatorFamily2 = true;
  EXPECT_EQ(GetLinkedCalibrationOffset(), 1e308);
  EXPECT_FALSE(SetLinkedCalibrationOffset(0.2));
  ClearLinkedCalibrationOffsets();
  EXPECT_EQ(Dimensions()->GetDouble(LinkedCalibrationOffset_n[0]), 0.5);
}

TEST_F(SettingsAccessors, MachineModelTextSpreadsOverFiveBlobs) {
  using namespace regid::PartialSettings;
  WriteMachineModelSettings(std::string(2047, 'a'));
  EXPECT_EQ(Blob(MachineModelSettings1).size(), 2048u);
  EXPECT_EQ(Blob(MachineModelSettings2), std::vector<BYTE>{0});
  EXPECT_TRUE(Blob(MachineModelSettings3).empty());
  EXPECT_EQ(ReadMachineModelSettings(), std::string(2047, 'a'));

  WriteMachineModelSettings(std::string(2047, 'a') + "b");
  EXPECT_EQ(Blob(MachineModelSettings2), (std::vector<BYTE>{'b', 0}));

  std::string text;
  for (int i = 0; i < 12000; ++i) text += static_cast<char>('a' + i % 26);
  WriteMachineModelSettings(text);
  EXPECT_EQ(ReadMachineModelSettings(), text.substr(0, 10235));
}

TEST_F(SettingsAccessors, DesignFolderName) {
  const std::pair<std::string, std::string> cases[] = {
      {"\\_Storage Card\\Designs\\North Site\\road.dsn", "North Site"},
      {"Site\\road.dsn", "Site"},
      {"\\road.dsn", ""},
      {"road.dsn", "road.dsn"},
  };
  for (const auto& [file, folder] : cases) {
    m_pRegistry->GetLastDesignRegKey()->SetString(regid::LastDesign::File, file, eLogNever);
    m_pRegistry->GetNavigationRegKey()->SetString(regid::Navigation::LoadedFile, "\\x\\other\\f.dsn", eLogNever);
    EXPECT_EQ(GetDesignFolderName(true), folder) << file;
    EXPECT_EQ(GetDesignFolderName(false), "other");
  }
}

TEST_F(SettingsAccessors, BladeFocusCycles) {
  CKelvorRegKey* navigation = m_pRegistry->GetNavigationRegKey();
  struct Case {
    BYTE from;
    bool excavatorOrTowedScraper;
    BYTE to;
  };
  const Case cases[] = {{0, false, 1}, {0, true, 2}, {2, false, 1}, {1, false, 0}, {7, false, 0}};
  for (const Case& c : cases) {
    // Written past the entry, which would refuse 7.
    WriteRegistryBinary1(GetProgramRootKeyPath() + "Common\\Navigation", "BladeFocus", c.from);
    navigation->FindEntry(regid::Navigation::BladeFocus)->MarkNotLoaded();
    m_facts.m_bIsExcavatorOrTowedScraperGNSS = c.excavatorOrTowedScraper;
    EXPECT_EQ(CycleBladeFocus(), c.to) << int(c.from);
    EXPECT_EQ(navigation->GetByte(regid::Navigation::BladeFocus), c.to);
  }
}

TEST_F(SettingsAccessors, BladeFocusLabelNamesTheSideAfterTheBrandsBladeText) {
  host::SetCurrentResourceModule(ui::testing::MakeStringModule(
      {{1185, "Blade:\n"}, {20308, "Left"}, {20309, "Right"}, {4295, "Center"}, {7001, "Edge:\n"}}));
  CKelvorRegKey* navigation = m_pRegistry->GetNavigationRegKey();
  const std::pair<BYTE, const char*> cases[] = {
      {0, "Blade:\nLeft"}, {1, "Blade:\nRight"}, {2, "Blade:\nCenter"}, {9, "Blade:\nLeft"}};
  for (const auto& [focus, label] : cases) {
    // Written past the entry, which would refuse 9.
    WriteRegistryBinary1(GetProgramRootKeyPath() + "Common\\Navigation", "BladeFocus", focus);
    navigation->FindEntry(regid::Navigation::BladeFocus)->MarkNotLoaded();
    EXPECT_EQ(GetBladeFocusLabel(), label) << int(focus);
  }
  // Only the blade text goes through the brand's substitution.
  EXPECT_EQ(GetBladeFocusLabel([](UINT id) { return id == 1185 ? 7001u : id; }), "Edge:\nLeft");
  host::SetCurrentResourceModule(nullptr);
}

TEST_F(SettingsAccessors, TheSectionKeysAreTheRegistrysSections) {
  const std::pair<CKelvorRegKey*, CKelvorRegKey*> cases[] = {
      {GetLastDesignRegKey(), m_pRegistry->GetLastDesignRegKey()},
      {GetNavigationRegKey(), m_pRegistry->GetNavigationRegKey()},
      {GetPlanViewRegKey(), m_pRegistry->GetPlanViewRegKey()},
      {GetDimensionsRegKey(), m_pRegistry->GetDimensionsRegKey()},
      {GetGuidanceSettingsRegKey(), m_pRegistry->GetOnlineGuidanceRegKey()},
      {GetLineSelectionRegKey(), m_pRegistry->GetOnlineGuidanceRegKey()},
      {GetLightbarRegKey(), m_pRegistry->GetMachineApplicationRegKey()},
      {GetCoverageRegKey(), m_pRegistry->GetCoverageRegKey()},
      {GetLaserRegKey(), m_pRegistry->GetLasersRegKey()},
      {GetLaserReceiverSection(), m_pRegistry->GetLaserReceiverRegKey()},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NE(cases[i].first, nullptr) << i;
    EXPECT_EQ(cases[i].first, cases[i].second) << i;
  }
  EXPECT_NE(GetLightbarRegKey()->FindEntry(regid::MachineApplication::ForwardBackInverted), nullptr);
  EXPECT_NE(GetLaserReceiverSection()->FindEntry(regid::LaserReceiver::LaserReceiverHeight), nullptr);
  SetApplicationRegistry(nullptr);
  EXPECT_EQ(GetLaserRegKey(), nullptr);
}

TEST_F(SettingsAccessors, InfoScreenLinesOutsideTheScreenAreRefused) {
  CTraceCapture trace;
  SetInfoScreenItem(6, 9, 12);
  EXPECT_EQ(GetInfoScreenItem(6, 9), 12);
  SetInfoScreenItem(0, 5, 12);
  EXPECT_TRUE(trace.Contains("KelvorRegInfoScreenItem() - Invalid parameters - Screen: 0, Line: 5"));
  EXPECT_EQ(GetInfoScreenItem(0, 5), 0);
  EXPECT_EQ(GetInfoScreenItem(7, 0), 0);
  EXPECT_EQ(GetInfoScreenItem(1, -1), 0);
  EXPECT_EQ(trace.Count("KelvorRegInfoScreenItem()"), 4u);
}

TEST_F(SettingsAccessors, MastMountingCodeAndDirection) {
  m_facts.m_bIsRightMastFitted = true;
  EXPECT_EQ(GetMastMountingCode(), 2);
  m_facts.m_bIsLeftMastFitted = true;
  EXPECT_EQ(GetMastMountingCode(), 1);
  m_facts.m_bIsGNSSSystem2 = true;
  for (const auto& [location, code] : std::vector<std::pair<int, int>>{{2, 2}, {7, 3}, {4, 4}, {6, 1}, {0, 0}, {9, 0}}) {
    m_facts.m_nCurrentMastMountingLocation = location;
    EXPECT_EQ(GetMastMountingCode(), code) << location;
  }

  using namespace regid::Dimensions;
  EXPECT_EQ(GetMastDirection(true), (C3DCoord{0, 0, 1})) << "not a 3D system";
  m_facts.m_bIs3DSystem = true;
  Dimensions()->SetByte(CurrentBoltHole, 2, eLogNever);
  Dimensions()->SetDouble(LeftUW755LeanInFromBladeTip_n[1], 45, eLogNever);
  Dimensions()->SetDouble(RightUW755LeanInFromBladeTip_n[1], 45, eLogNever);
  EXPECT_EQ(GetMastDirection(true), (C3DCoord{0, 0, 1})) << "the grader's bolt hole 2 is not measured";
  DefineBoltHole(2);
  const double r = 1 / std::sqrt(2.0);
  const C3DCoord left = GetMastDirection(true);
  const C3DCoord right = GetMastDirection(false);
  EXPECT_NEAR(left.x, r, 1e-12);
  EXPECT_NEAR(left.z, r, 1e-12);
  EXPECT_NEAR(right.x, -r, 1e-12);
  EXPECT_NEAR(right.y, 0, 1e-12);
}

TEST_F(SettingsAccessors, LaserPlaneNormalAndDistanceText) {
  CKelvorRegKey* lasers = m_pRegistry->GetLasersRegKey();
  lasers->SetDouble(regid::Lasers::LaserGrade, 0.1, eLogNever);
  lasers->SetDouble(regid::Lasers::CrossFall, 0, eLogNever);
  lasers->SetDouble(regid::Lasers::Orientation, 0, eLogNever);
  const C3DCoord normal = GetLaserPlaneNormal();
  const double m = std::sqrt(std::tan(0.1) * std::tan(0.1) + 1);
  EXPECT_NEAR(normal.x, 0, 1e-12);
  EXPECT_NEAR(normal.y, -std::tan(0.1) / m, 1e-12);
  EXPECT_NEAR(normal.z, 1 / m, 1e-12);
  // An absent value, written past the entry's limits.
  const double absent = 1e308;
  WriteRegistryBinary8(GetProgramRootKeyPath() + "Common\\Lasers", "CrossFall", &absent);
  lasers->FindEntry(regid::Lasers::CrossFall)->MarkNotLoaded();
  EXPECT_EQ(GetLaserPlaneNormal(), (C3DCoord{0, 0, 1}));

  Guidance()->SetDouble(regid::OnlineGuidance::HOffset, 1.23456, eLogNever);
  EXPECT_EQ(GetHOffsetText(), "1.235m");
  EXPECT_EQ(FormatDistanceText(2, false), "2.000");
}

TEST_F(SettingsAccessors, LastDesignRecordsTheDesignFolder) {
  WriteHost("_Storage Card/Designs/Site/road.dsn", "12345");
  WriteHost("_Storage Card/Designs/Site/notes.TXT", "x");
  WriteHost("_Storage Card/Designs/Site/points.csv", "x");
  MakeFolder("_Storage Card/Designs/Site/Sub");
  std::string listing;
  ASSERT_TRUE(ListDesignFolderFiles("\\_Storage Card\\Designs\\Site\\road.dsn", &listing));
  EXPECT_TRUE(std::regex_match(listing, std::regex("road\\.dsn:20[0-9]{12}:5\\|"))) << listing;
  EXPECT_FALSE(ListDesignFolderFiles("road.dsn", &listing));
  EXPECT_FALSE(ListDesignFolderFiles("\\NoSuchFolder\\road.dsn", &listing));

  m_pRegistry->GetNavigationRegKey()->SetString(regid::Navigation::LoadedFile, "\\_Storage Card\\Designs\\Site\\road.dsn",
                                               eLogNever);
  RecordLastDesign();
  EXPECT_EQ(m_pRegistry->GetLastDesignRegKey()->GetString(regid::LastDesign::File), "") << "not a 3D system type";
  m_facts.m_bIs3DSystemType = true;
  RecordLastDesign();
  EXPECT_EQ(m_pRegistry->GetLastDesignRegKey()->GetString(regid::LastDesign::File),
            "\\_Storage Card\\Designs\\Site\\road.dsn");
  EXPECT_EQ(m_pRegistry->GetLastDesignRegKey()->GetString(regid::LastDesign::FilesDateSize), listing);
}

TEST_F(SettingsAccessors, SmallRules) {
  EXPECT_EQ(ToggleSideSlope(), 1);
  EXPECT_EQ(ToggleSideSlope(), 0);
  const bool before = m_pRegistry->GetCoverageRegKey()->GetBool(regid::Coverage::TerrainRecordingOnStatus);
  EXPECT_EQ(ToggleTerrainRecording(), !before);

  EXPECT_FALSE(IsTerrainRecordingModeFor(0)) << "not a compactor";
  m_facts.m_bIsCompactorFamily = true;
  m_pRegistry->GetCoverageRegKey()->SetByte(regid::Coverage::TerrainRecordingMode, 6, eLogNever);
  EXPECT_TRUE(IsTerrainRecordingAvailable());
  EXPECT_TRUE(IsTerrainRecordingModeFor(2));
  EXPECT_FALSE(IsTerrainRecordingModeFor(1));
  m_facts.m_bCompactionVariant2 = true;
  EXPECT_TRUE(IsTerrainRecordingModeFor(1));
  EXPECT_FALSE(IsTerrainRecordingModeFor(3));

  EXPECT_TRUE(GetCrossSectionDirection()) << "not a scraper";
  m_facts.m_bIsScraperFamily = true;
  m_pRegistry->GetMachineApplicationRegKey()->SetBool(regid::MachineApplication::CrossSectionDirection, false, eLogNever);
  EXPECT_FALSE(GetCrossSectionDirection());

  m_facts.m_bIsExcavatorFamily2 = true;
  SetSettingsAccessorHooks({[this] { return m_facts; }, [](bool height) { return height ? 1.5 : 0.9; }, nullptr});
  EXPECT_EQ(GetMachineDimension(regid::Dimensions::BladeHeight), 1.5);
  EXPECT_EQ(GetMachineDimension(regid::Dimensions::BladeWidth), 0.9);

  C3DCoord c{1, 2, 4};
  AdjustCoordKeepingYPlusZ(&c, 10);
  EXPECT_EQ(c, (C3DCoord{2, -2, 8}));
  c = {1, 2, 4};
  AdjustCoordKeepingXPlusZ(&c, 10);
  EXPECT_EQ(c, (C3DCoord{-2.5, 2.5, 7.5}));
  C3DCoord tiny{1e-10, 0, 0};
  EXPECT_FALSE(tiny.Normalise());
  EXPECT_EQ(tiny.x, 1e-10);
}

TEST_F(SettingsAccessors, CornerCutoffDozerOffsetClearAndLeanBack) {
  CKelvorRegKey* navigation = m_pRegistry->GetNavigationRegKey();
  navigation->SetDouble(regid::Navigation::X3DLineDesignEdgeDistance, 4.0, eLogNever);
  navigation->SetDouble(regid::Navigation::X3DLineAngleToBeginCornerCutoff, 60.0, eLogNever);
  // Half the edge distance over the cosine of half the angle: 2 / cos(30 degrees).
  EXPECT_NEAR(GetCornerCutoffDistance(), 2.0 / std::sqrt(0.75), 1e-12);

  using namespace regid::Dimensions;
  // A dozer's one linked offset is cleared.
  Build(23);
  Dimensions()->SetDouble(LinkedCalibrationOffset_n[0], 0.5, eLogNever);
  ClearLinkedCalibrationOffsets();
  EXPECT_EQ(Dimensions()->GetDouble(LinkedCalibrationOffset_n[0]), 1e308);

  // Lean back tips the mast towards minus y, on a machine without bolt holes (hole 1).
  m_facts.m_bIs3DSystem = true;
  Dimensions()->SetDouble(LeftUW755LeanInFromBladeTip_n[0], 0, eLogNever);
  Dimensions()->SetDouble(LeftUW755LeanBack_n[0], 45, eLogNever);
  const C3DCoord left = GetMastDirection(true);
  const double r = 1 / std::sqrt(2.0);
  EXPECT_NEAR(left.x, 0, 1e-12);
  EXPECT_NEAR(left.y, -r, 1e-12);
  EXPECT_NEAR(left.z, r, 1e-12);
}

}  // namespace
