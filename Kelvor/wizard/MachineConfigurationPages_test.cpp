#include "Kelvor/wizard/MachineConfigurationPages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/MachineConfigurationWizard.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "Kelvor/wizard/testing/ScriptedWizardPages.h"
#include "settings/schema/MachineSections.h"

namespace {

using wizard::testing::CRecordingMenuServices;
using wizard::testing::CScriptedWizardPages;

// The wizard over a grader's settings; pages are tested on its record.
class WizardPages : public ::testing::Test {
 protected:
  WizardPages() : m_registry(24) {
    SMachineWizardFacts facts;
    facts.m_nControlBoxType = 2;
    facts.m_nDistanceUnits = 1;
    m_pWizard = std::make_unique<CMachineConfigurationWizard>(m_services, facts);
    m_pWizard->SetPageHost(&m_pages);
  }
  CMachineConfiguration& R() { return m_pWizard->Record(); }
  CMC_EnumBaseDialog& List(int index) { return static_cast<CMC_EnumBaseDialog&>(m_pWizard->GetPage(index)); }
  std::vector<int> Values(int index) {
    List(index).InitialisePage();
    std::vector<int> values;
    for (const SMC_Choice& c : List(index).GetChoices()) values.push_back(c.m_nValue);
    return values;
  }
  std::vector<std::string> Texts(int index) {
    List(index).InitialisePage();
    std::vector<std::string> texts;
    for (const SMC_Choice& c : List(index).GetChoices()) texts.push_back(c.m_strText);
    return texts;
  }

  CMachineTestRegistry m_registry;
  CRecordingMenuServices m_services;
  CScriptedWizardPages m_pages;
  std::unique_ptr<CMachineConfigurationWizard> m_pWizard;
};

TEST_F(WizardPages, ChoicesFollowTheMachine) {
  // The left mast offers the laser receiver on a grader; the right one not while the left has it.
  R().m_nMachineType = 24;
  R().m_nMastMountingLocation = 5;
  EXPECT_EQ(Values(6), (std::vector<int>{2, 4, 1, 3}));
  R().m_nLeftMastType = 3;
  EXPECT_EQ(Values(7), (std::vector<int>{2, 4, 1}));
  // A mill has no manual mast; a dozer with masts left and right has the receiver.
  R().m_nMachineType = 36;
  R().m_nLeftMastType = 0;
  EXPECT_EQ(Values(6), (std::vector<int>{2, 1}));
  R().m_nMachineType = 23;
  EXPECT_EQ(Values(6), (std::vector<int>{2, 4, 1, 3}));
  R().m_nMastMountingLocation = 6;
  EXPECT_EQ(Values(6), (std::vector<int>{2, 4, 1}));
  // The sideshift valve numbers leave out those the main programmable valve's functions use.
  R().m_nValveModule = 6;
  R().m_bLeftProgrammableValveNumber = 4;
  R().m_bRightProgrammableValveNumber = 9;
  const std::vector<int> aux = Values(30);
  EXPECT_EQ(aux.size(), 12u);
  EXPECT_EQ(std::count(aux.begin(), aux.end(), 4) + std::count(aux.begin(), aux.end(), 9), 0);
  R().m_nValveModule = 1;
  EXPECT_EQ(Values(30).front(), 3);
  // The right valve number is never the left one.
  const std::vector<int> right = Values(26);
  EXPECT_EQ(std::count(right.begin(), right.end(), 4), 0);
  // Mast positions by machine type.
  R().m_nMachineType = 26;
  EXPECT_EQ(Values(5), (std::vector<int>{5, 3, 4}));
  R().m_nMachineType = 36;
  EXPECT_EQ(Values(5), (std::vector<int>{1, 2}));
  // A record value a page does not offer: summarised with its own text, first entry preselected.
  R().m_nRadio = 2;
  List(18).InitialisePage();
  EXPECT_EQ(List(18).GetSelectedIndex(), 0);
  CSummaryLines labels, values;
  m_pWizard->GetPage(18).AddSummaryLines(&labels, &values);
  EXPECT_EQ(values, (CSummaryLines{"QWK09x internal radio"}));
}

TEST_F(WizardPages, Brand2ChangesTheDozerScraperRadioAndCompactionTexts) {
  R().m_nMachineType = 32;
  const std::vector<std::string> types1 = Texts(1);
  const std::string radio1 = Texts(18).front();
  const std::string compaction1 = m_pWizard->GetPage(3).GetTitle();
  m_pWizard->Facts().m_nBrand = 2;
  const std::vector<std::string> types2 = Texts(1);
  EXPECT_EQ(radio1, "ZUJxxx");
  EXPECT_EQ(Texts(18).front(), "FYxxx/WDxxx");
  EXPECT_EQ(compaction1, "Compaction Sensor");
  EXPECT_EQ(m_pWizard->GetPage(3).GetTitle(), "Factory-Fit Option (JQU)");
  ASSERT_EQ(types1.size(), types2.size());
  std::vector<std::string> changed;
  for (size_t i = 0; i < types1.size(); ++i)
    if (types1[i] != types2[i]) changed.push_back(types1[i] + " > " + types2[i]);
  EXPECT_EQ(changed, (std::vector<std::string>{"Dozer > Dozer (TTT)", "Motor Scraper > Wheel Tractor-Scraper"}));
}

// Choosing a wireless link moves another maker's radio off port 1 only when the saved settings
// keep it there, to the first port the saved settings leave free for the wireless link.
TEST_F(WizardPages, AWirelessLinkMovesTheSavedThirdPartyRadioOffPort1) {
  struct SCase {
    const char* m_pszName;
    int m_nSavedPort;      // the saved third-party radio's port
    int m_nSavedWireless;  // the saved wireless type
    int m_nRecordRadio;
    int m_nChosen;  // the wireless type chosen on the page
    int m_nPort;    // the record's radio port afterwards
    bool m_bMessage;
  };
  const SCase cases[] = {
      {"saved on port 1, wireless saved", 1, 2, 1, 3, 3, true},
      {"saved on port 1, first wireless link", 1, 0, 1, 2, 3, true},
      {"saved on port 3, moved to 1 in this run", 3, 2, 1, 2, 1, false},
      {"no wireless link chosen", 1, 2, 1, 0, 1, false},
      {"the record's radio is not another maker's", 1, 2, 0, 2, 1, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    m_registry.SetByte(ESection::eRadio, regid::Radio::Radio, 1);
    m_registry.SetByte(ESection::eRadio, regid::Radio::CommPort, static_cast<BYTE>(c.m_nSavedPort));
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::WirelessCommsRadioType,
                       static_cast<BYTE>(c.m_nSavedWireless));
    R().m_nRadio = c.m_nRecordRadio;
    R().m_bCommPort = 1;
    m_pages.m_messages.clear();
    List(19).InitialisePage();
    List(19).SelectChoice(c.m_nChosen);
    List(19).StoreSelection();
    EXPECT_EQ(R().m_nWirelessCommsRadioType, c.m_nChosen);
    EXPECT_EQ(R().m_bCommPort, c.m_nPort);
    EXPECT_EQ(m_pages.m_messages,
              c.m_bMessage ? std::vector<std::string>{"Warning: The Third Party Radio Comm Port has been changed to "
                                                      "COM3 since COM1 is reserved for use by Wireless Communications."}
                           : std::vector<std::string>{});
  }
}

TEST_F(WizardPages, TheMachineNameKeepsCapitalsDigitsAndBlanksAndIsStoredTrimmed) {
  auto& page = static_cast<CMC_MachineNameDialog&>(m_pWizard->GetPage(0));
  page.SetText("   ");
  EXPECT_FALSE(page.MayGoOn());
  EXPECT_EQ(m_pages.m_messages, (std::vector<std::string>{"Machine Name Error: The machine name cannot be blank."}));
  page.SetText("  d7x/ GRADER 12 ABCDEFGHIJKLMNOP");
  EXPECT_EQ(page.GetText(), "  7 GRADER 12 ABCDEF");
  EXPECT_TRUE(page.MayGoOn());
  page.StoreSelection();
  CSummaryLines labels, values;
  page.AddSummaryLines(&labels, &values);
  EXPECT_EQ(values, (CSummaryLines{"7 GRADER 12 ABCDEF"}));
}

TEST_F(WizardPages, FixedSensorsLockForbidAndRefuseCombinations) {
  auto& page = static_cast<CMC_FixedSensorsDialog&>(m_pWizard->GetPage(13));
  using S = CMC_FixedSensorsDialog;
  // A grader without masts: slope locked, pitch not offered, rotation and mainfall offered.
  R().m_nMachineType = 24;
  R().m_nMastMountingLocation = 0;
  R().m_bHasBladePitchSensor = true;
  ASSERT_TRUE(page.IsApplicable());
  EXPECT_TRUE(R().m_bHasBladeCrossSlopeSensor);
  EXPECT_FALSE(R().m_bHasBladePitchSensor);
  page.InitialisePage();
  EXPECT_EQ(page.GetState(S::eBladeSlope), S::eLocked);
  EXPECT_EQ(page.GetState(S::eBladePitch), S::eNotOffered);
  EXPECT_NE(page.GetState(S::eBladeRotation), S::eNotOffered);
  EXPECT_NE(page.GetState(S::eMainfall), S::eNotOffered);
  page.Toggle(S::eBladeSlope);
  EXPECT_EQ(page.GetState(S::eBladeSlope), S::eLocked);
  // Blade on ground without mainfall: refused with the mainfall note.
  page.Toggle(S::eBladeOnGround);
  EXPECT_FALSE(page.MayGoOn());
  EXPECT_EQ(page.GetNote(), "A Mainfall Sensor is required to use the currently selected sensors.");
  page.Toggle(S::eMainfall);
  EXPECT_TRUE(page.MayGoOn());
  // A dozer with masts: blade on ground and pitch together refused; unticking one mends it.
  R().m_nMachineType = 23;
  R().m_nMastMountingLocation = 5;
  R().m_bHasMainFallSensor = true;
  R().m_bHasBladeOnGroundSensor = true;
  R().m_bHasBladePitchSensor = true;
  page.InitialisePage();
  EXPECT_FALSE(page.MayGoOn());
  EXPECT_EQ(page.GetNote(), "Only one of the Blade On Ground and Blade Pitch sensors may be used on this machine.");
  page.Toggle(S::eBladePitch);
  EXPECT_TRUE(page.MayGoOn());
  EXPECT_EQ(page.GetNote(), "");
  page.StoreSelection();
  EXPECT_FALSE(R().m_bHasBladePitchSensor);
  EXPECT_TRUE(R().m_bHasBladeOnGroundSensor);
  // An excavator has none: the page is skipped with the four fields cleared.
  R().m_nMachineType = 25;
  EXPECT_FALSE(page.IsApplicable());
  EXPECT_FALSE(R().m_bHasMainFallSensor);
}

// Which sensors each machine is offered, with every record field set beforehand; the summary
// lists mainfall, slope, rotation and pitch, then blade on ground on dozers and graders.
TEST_F(WizardPages, FixedSensorsOfferedByMachineAndMastPosition) {
  auto& page = static_cast<CMC_FixedSensorsDialog&>(m_pWizard->GetPage(13));
  using S = CMC_FixedSensorsDialog;
  const int no = S::eNotOffered, on = S::eTicked, off = S::eNotTicked, locked = S::eLocked;
  struct Case {
    int type, location;
    std::vector<int> states;  // slope, rotation, pitch, mainfall, blade on ground
  } cases[] = {
      {36, 1, {locked, no, no, no, no}}, {27, 5, {off, no, no, no, no}}, {29, 5, {on, on, on, on, no}},
      {23, 5, {on, on, on, on, on}},     {26, 5, {on, no, no, no, no}},  {23, 0, {locked, no, no, no, no}},
      {24, 4, {no, no, no, no, no}},     {38, 5, {on, on, on, no, no}},
  };
  for (const Case& c : cases) {
    R().m_nMachineType = c.type;
    R().m_nMastMountingLocation = c.location;
    R().m_bHasBladeCrossSlopeSensor = R().m_bHasBladeRotationSensor = R().m_bHasBladePitchSensor = true;
    R().m_bHasMainFallSensor = R().m_bHasBladeOnGroundSensor = true;
    const bool shown = page.IsApplicable();
    EXPECT_EQ(shown, c.states[0] != no || c.states[1] != no || c.states[2] != no || c.states[3] != no) << c.type;
    if (!shown) continue;
    page.InitialisePage();
    std::vector<int> states;
    for (int item = 0; item < S::eItemCount; ++item) states.push_back(page.GetState(item));
    EXPECT_EQ(states, c.states) << c.type << " at " << c.location;
  }
  R().m_nMachineType = 23;
  R().m_nMastMountingLocation = 5;
  R().m_bHasBladeCrossSlopeSensor = R().m_bHasBladeRotationSensor = R().m_bHasMainFallSensor = true;
  R().m_bHasBladeOnGroundSensor = true;
  R().m_bHasBladePitchSensor = false;
  ASSERT_TRUE(page.IsApplicable());
  CSummaryLines labels, values;
  page.AddSummaryLines(&labels, &values);
  EXPECT_EQ(values, (CSummaryLines{"Yes", "Yes", "Yes", "No", "Yes"}));
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_EQ(labels[0], "Mainfall");
}

TEST_F(WizardPages, TheRangeLimitIsCheckedAgainstOneMetreInTheDisplayUnit) {
  auto& page = static_cast<CMC_ControlsRangeLimitDialog&>(m_pWizard->GetPage(31));
  R().m_nMachineType = 24;
  R().m_bControlledValves = 5;
  R().m_dMaximumControlsDeviationA = 999;
  m_pWizard->Facts().m_nDistanceUnits = 2;  // international feet
  page.InitialisePage();
  EXPECT_EQ(page.GetDefault(), 0.25);  // a grader's default
  EXPECT_EQ(page.GetText(), "0.82");
  page.SetText("3.28");  // one metre in feet
  EXPECT_TRUE(page.MayGoOn());
  page.SetText("4.00");  // above one metre: a warning; Esc stays, OK goes on
  m_pages.m_answers = {2};
  EXPECT_FALSE(page.MayGoOn());
  EXPECT_TRUE(page.MayGoOn());
  EXPECT_EQ(m_pages.m_messages.back(), "Warning: The auto control range should be between 0.00ft and 3.28ft");
  page.SetText("4000");
  EXPECT_FALSE(page.MayGoOn());
  EXPECT_EQ(m_pages.m_messages.back(),
            "Parameter Value Error: The auto controls range limit exceeds the maximum allowable value of 3277.56ft.");
  page.SetText("");
  EXPECT_FALSE(page.MayGoOn());
  page.SetText("1.64");
  page.StoreSelection();
  EXPECT_NEAR(R().m_dMaximumControlsDeviationA, 0.5, 0.001);
  CSummaryLines labels, values;
  page.AddSummaryLines(&labels, &values);
  EXPECT_EQ(values, (CSummaryLines{"1.6 ft"}));
  m_pWizard->Facts().m_nDistanceUnits = 1;
  values.clear();
  page.AddSummaryLines(&labels, &values);
  EXPECT_EQ(values, (CSummaryLines{"500 mm"}));
}

TEST_F(WizardPages, MountingPagesShowTheSelectedPictureAndSummariseOnlyOfferedValues) {
  auto& body = static_cast<CMC_SensorMountingBase&>(m_pWizard->GetPage(12));
  R().m_nBodySensorOrientation = 3;  // not offered
  body.InitialisePage();
  EXPECT_EQ(body.GetChoices()[body.GetSelectedIndex()].m_strText, "Back");
  CSummaryLines labels, values;
  body.AddSummaryLines(&labels, &values);
  EXPECT_EQ(values, (CSummaryLines{""}));
  body.StoreSelection();
  EXPECT_EQ(R().m_nBodySensorOrientation, 0);
  auto& rotation = static_cast<CMC_SensorMountingBase&>(m_pWizard->GetPage(15));
  rotation.InitialisePage();
  rotation.SelectChoice(1);  // Bottom has no picture of its own
  EXPECT_EQ(rotation.GetSelectedPicture(), 542);
  // The mainfall pictures are drawn per machine kind; the others are the one machine's that has them.
  const struct {
    int type;
    UINT left, right;
  } kinds[] = {{23, 473, 474},   {24, 4437, 4438}, {29, 473, 474}, {32, 4439, 4440},
               {36, 4442, 4443}, {30, 4444, 4445}, {25, 473, 474}};
  for (const auto& kind : kinds) {
    EXPECT_EQ(GetMountingPictureForMachine(473, kind.type), kind.left) << "type " << kind.type;
    EXPECT_EQ(GetMountingPictureForMachine(474, kind.type), kind.right) << "type " << kind.type;
  }
  EXPECT_EQ(GetMountingPictureForMachine(542, 24), 542u);
  auto& catcher = static_cast<CMC_SensorMountingBase&>(m_pWizard->GetPage(35));
  catcher.InitialisePage();
  EXPECT_EQ(catcher.GetChoices().front().m_strText, "Up");
  catcher.SetSelectedIndex(0);
  catcher.StoreSelection();
  EXPECT_TRUE(R().m_bExcavatorLaserCatcherInvert);
  // A rotation sensor on a machine without the page is read inverted.
  R().m_nMachineType = 24;
  R().m_bHasBladeRotationSensor = true;
  R().m_bRotationSensorInverted = false;
  EXPECT_FALSE(rotation.IsApplicable());
  EXPECT_TRUE(R().m_bRotationSensorInverted);
}

// When each mounting page is asked: mainfall (14) with a mainfall sensor, blade on ground (16) on
// graders with that sensor, body sensor (12) on excavators and backhoe loaders with the first body
// sensors, laser catcher (35) on those with a catcher, rotation (15) on dozers with that sensor.
TEST_F(WizardPages, WhenEachMountingPageIsAsked) {
  struct Case {
    int type;
    bool mainfall, bog, rotation, catcher;
    int body;
    std::vector<int> shown;
  } cases[] = {
      {24, true, true, false, false, 0, {14, 16}}, {23, true, true, true, false, 0, {14, 15}},
      {29, false, false, true, false, 0, {15}},    {25, false, false, false, true, 0, {12, 35}},
      {37, false, false, false, false, 1, {}},     {37, false, false, false, true, 2, {35}},
      {24, false, false, true, false, 0, {}},
  };
  for (const Case& c : cases) {
    R().m_nMachineType = c.type;
    R().m_bHasMainFallSensor = c.mainfall;
    R().m_bHasBladeOnGroundSensor = c.bog;
    R().m_bHasBladeRotationSensor = c.rotation;
    R().m_bLaserCatcherEnabled = c.catcher;
    R().m_nExcavatorBodySensor = c.body;
    std::vector<int> shown;
    for (const int page : {12, 14, 15, 16, 35})
      if (m_pWizard->GetPage(page).IsApplicable()) shown.push_back(page);
    EXPECT_EQ(shown, c.shown) << c.type;
  }
}

// The mast position choices by machine type, in order; compactors and millers say "Drum" where
// the others say "Blade", in the choices and in the summary; the types that have their position
// set skip the page.
TEST_F(WizardPages, MastPositionsByMachineTypeWithTheDrumMachinesTexts) {
  using TextList = std::vector<std::string>;
  const TextList dozer{"None", "Blade Left and Right", "Blade Center and Right", "Blade Center", "Machine Cab or Body"};
  const TextList other{"Blade Left and Right", "Blade Left", "Blade Right", "Machine Cab or Body"};
  const struct {
    int m_nType;
    std::vector<int> m_values;
    TextList m_texts;
  } cases[] = {
      {23, {0, 5, 7, 3, 4}, dozer},
      {29, {0, 5, 7, 3, 4}, dozer},
      {24, {0, 5, 1, 2, 4}, {"None", "Blade Left and Right", "Blade Left", "Blade Right", "Machine Cab or Body"}},
      {26, {5, 3, 4}, {"Blade Left and Right", "Blade Center", "Machine Cab or Body"}},
      {27,
       {5, 1, 3, 2, 4},
       {"Blade Left and Right", "Blade Left", "Blade Center", "Blade Right", "Machine Cab or Body"}},
      {32, {5, 1, 2, 4}, {"Drum Left and Right", "Drum Left", "Drum Right", "Machine Cab or Body"}},
      {39, {5, 1, 2, 4}, {"Drum Left and Right", "Drum Left", "Drum Right", "Machine Cab or Body"}},
      {36, {1, 2}, {"Drum Left", "Drum Right"}},
      {30, {5, 1, 2, 4}, other},
      {34, {5, 1, 2, 4}, other},
  };
  for (const auto& c : cases) {
    R().m_nMachineType = c.m_nType;
    R().m_nIntelligentCompactionSetting = 0;
    EXPECT_TRUE(m_pWizard->GetPage(5).IsApplicable()) << c.m_nType;
    EXPECT_EQ(Values(5), c.m_values) << c.m_nType;
    EXPECT_EQ(Texts(5), c.m_texts) << c.m_nType;
  }
  const struct {
    int m_nType, m_nLocation;
    const char* m_pszLabel;
    const char* m_pszValue;
  } summaries[] = {
      {32, 5, "Mast Positions", "Drum Left and Right"}, {36, 3, "Mast Position", "Drum Center"},
      {36, 2, "Mast Position", "Drum Right"},           {24, 6, "Mast Positions", "Blade Left and Center"},
      {27, 3, "Mast Position", "Blade Center"},         {23, 4, "Mast Position", "Machine Cab or Body"},
  };
  for (const auto& c : summaries) {
    R().m_nMachineType = c.m_nType;
    R().m_nMastMountingLocation = c.m_nLocation;
    CSummaryLines labels, values;
    m_pWizard->GetPage(5).AddSummaryLines(&labels, &values);
    EXPECT_EQ(labels, (CSummaryLines{c.m_pszLabel})) << c.m_nType;
    EXPECT_EQ(values, (CSummaryLines{c.m_pszValue})) << c.m_nType;
  }
  // Set, not asked: type 38 on the cab, the first compaction sensor's compactor at the centre, a
  // backhoe loader without; an excavator keeps what it has.
  const struct {
    int m_nType, m_nCompaction, m_nLocationAfter;
  } forced[] = {{38, 0, 4}, {32, 1, 3}, {39, 1, 3}, {37, 0, 0}, {25, 0, 6}};
  for (const auto& c : forced) {
    R().m_nMachineType = c.m_nType;
    R().m_nIntelligentCompactionSetting = c.m_nCompaction;
    R().m_nMastMountingLocation = 6;
    EXPECT_FALSE(m_pWizard->GetPage(5).IsApplicable()) << c.m_nType;
    EXPECT_EQ(R().m_nMastMountingLocation, c.m_nLocationAfter) << c.m_nType;
  }
}

// The fixed sensors page names the drum's slope on compactors and millers, in the tree and in the
// summary.
TEST_F(WizardPages, TheFixedSensorsSlopeItemIsTheDrumsOnCompactorsAndMillers) {
  const struct {
    int m_nType;
    const char* m_pszSlope;
    CSummaryLines m_labels;
  } cases[] = {
      {36, "Drum Slope", {"Drum Slope"}},
      {32, "Drum Slope", {"Drum Slope"}},
      {39, "Drum Slope", {"Drum Slope"}},
      {24, "Blade Slope", {"Mainfall", "Blade Slope", "Blade Rotation", "Blade Pitch", "Blade On Ground"}},
  };
  for (const auto& c : cases) {
    R().m_nMachineType = c.m_nType;
    R().m_nMastMountingLocation = 1;
    auto& sensors = static_cast<CMC_FixedSensorsDialog&>(m_pWizard->GetPage(13));
    EXPECT_EQ(sensors.ItemText(CMC_FixedSensorsDialog::eBladeSlope), c.m_pszSlope) << c.m_nType;
    CSummaryLines labels, values;
    sensors.AddSummaryLines(&labels, &values);
    EXPECT_EQ(labels, c.m_labels) << c.m_nType;
  }
}

// ---- The page list ---------------------------------------------------------------------------

// What the wizard offers a machine: per page its class, whether it applies, its heading and its
// choices, then the summary. The file is the reviewed reference; QUENRIX_UPDATE_REFERENCES=1
// writes it anew.
std::string DescribePages(CMachineConfigurationWizard& wizard) {
  std::ostringstream out;
  std::string skipped;
  for (int index = 0; index < kMachineConfigurationPageCount; ++index) {
    CMC_PageBase& page = wizard.GetPage(index);
    if (!page.IsApplicable()) {
      skipped += ' ' + std::to_string(index);
      continue;
    }
    out << "  " << index << ' ' << page.GetClassName() << " \"" << page.GetTitle() << '"';
    // The machine type page offers the same types to every machine.
    if (index != 1 && (page.GetKind() == EMC_PageKind::eList || page.GetKind() == EMC_PageKind::eMounting)) {
      auto& list = static_cast<CMC_EnumBaseDialog&>(page);
      list.InitialisePage();
      for (const SMC_Choice& choice : list.GetChoices())
        out << " [" << choice.m_nValue << ' ' << choice.m_strText << ']';
    }
    out << '\n';
  }
  out << "  not shown:" << skipped << '\n';
  CSummaryLines labels, values;
  wizard.CollectSummaryLines(&labels, &values);
  for (size_t i = 0; i < labels.size(); ++i) out << "  = " << labels[i] << ": " << values[i] << '\n';
  return out.str();
}

// The grade control page: which machines and mast positions it is asked for, the value a skipped
// page leaves, the sideshift bit taken from machines that cannot use it, and the choices offered.
TEST_F(WizardPages, GradeControlByMachineAndMastPosition) {
  struct Case {
    int type, location, before;
    bool shown;
    int after;
  } cases[] = {
      {25, 0, 7, false, 0}, {38, 4, 0, false, 5}, {27, 4, 5, false, 0}, {27, 5, 5, false, 0},
      {24, 1, 7, true, 7},  {24, 4, 5, false, 0}, {24, 0, 7, true, 5},  {24, 5, 7, true, 7},
      {23, 5, 7, true, 5},  {27, 0, 7, true, 5},  {29, 7, 7, true, 5},  {36, 0, 7, true, 7},
  };
  for (const Case& c : cases) {
    R().m_nMachineType = c.type;
    R().m_nMastMountingLocation = c.location;
    R().m_bControlledValves = static_cast<BYTE>(c.before);
    EXPECT_EQ(m_pWizard->GetPage(21).IsApplicable(), c.shown) << c.type << " at " << c.location;
    EXPECT_EQ(R().m_bControlledValves, c.after) << c.type << " at " << c.location;
  }
  struct Choices {
    int type, location;
    bool slope;
    std::vector<int> values;
  } choices[] = {
      {24, 5, false, {0, 5, 7}}, {24, 1, false, {0, 5}},   {24, 1, true, {0, 5, 7}}, {27, 0, false, {0, 4}},
      {27, 0, true, {0, 4, 5}},  {36, 1, true, {0, 5, 7}}, {36, 5, true, {0, 5}},    {23, 5, true, {0, 5}},
  };
  for (const Choices& c : choices) {
    R().m_nMachineType = c.type;
    R().m_nMastMountingLocation = c.location;
    R().m_bHasBladeCrossSlopeSensor = c.slope;
    R().m_bControlledValves = 0;
    EXPECT_EQ(Values(21), c.values) << c.type << " at " << c.location << " slope " << c.slope;
  }
}

TEST_F(WizardPages, ThePageListOfEveryMachineTypeAndSystem) {
  struct SSystem {
    int box, brand;
    bool sensors;  // rotation, cross-slope and blade-on-ground sensors fitted, first compaction sensor
  };
  std::ostringstream text;
  const int types[] = {23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38, 39};
  // Every mast position on the plain system; the other systems with none, one and two masts.
  const std::vector<int> allLocations = {0, 1, 2, 3, 4, 5, 6, 7}, someLocations = {0, 1, 5};
  for (int type : types)
    for (const SSystem system : {SSystem{1, 1, false}, SSystem{2, 2, false}, SSystem{3, 1, true}})
      for (int location : system.box == 1 ? allLocations : someLocations) {
        SMachineWizardFacts facts;
        facts.m_nControlBoxType = system.box;
        facts.m_nBrand = system.brand;
        facts.m_nDistanceUnits = 1;
        CMachineConfigurationWizard wizard(m_services, facts);
        wizard.SetPageHost(&m_pages);
        CMachineConfiguration& r = wizard.Record();
        r.m_nMachineType = type;
        r.m_nMastMountingLocation = location;
        r.m_bHasBladeRotationSensor = system.sensors;
        r.m_bHasBladeCrossSlopeSensor = system.sensors;
        r.m_bHasBladeOnGroundSensor = system.sensors;
        r.m_nIntelligentCompactionSetting = system.sensors ? 1 : 0;
        r.m_bControlledValves = 5;
        text << "type " << type << " box " << system.box << " brand " << system.brand << " sensors " << system.sensors
             << " masts " << location << '\n'
             << DescribePages(wizard);
      }
  const std::string reference = std::string(QUENRIX_TESTDATA_DIR) + "/wizard/machine-configuration-pages.txt";
  if (std::getenv("QUENRIX_UPDATE_REFERENCES") != nullptr) {
    std::filesystem::create_directories(std::filesystem::path(reference).parent_path());
    std::ofstream(reference, std::ios::binary) << text.str();
  }
  std::ifstream in(reference, std::ios::binary);
  std::istringstream got(text.str());
  std::string want, line;
  for (int number = 1; std::getline(in, want); ++number) {
    ASSERT_TRUE(std::getline(got, line)) << "ends before line " << number << ": " << want;
    ASSERT_EQ(line, want) << "line " << number;
  }
  EXPECT_FALSE(std::getline(got, line)) << "more than the reference: " << line;
}

}  // namespace
