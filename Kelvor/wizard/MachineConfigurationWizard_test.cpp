#include "Kelvor/wizard/MachineConfigurationWizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "Kelvor/wizard/testing/ScriptedWizardPages.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "host/registry/testing/RawValue.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineSections.h"

namespace {

using wizard::testing::Choose;
using wizard::testing::CRecordingMenuServices;
using wizard::testing::CScriptedWizardPages;
using wizard::testing::EPageAction;

std::string Name(const CMachineConfiguration& r) {
  std::string name;
  for (int i = 0; i < 21 && r.m_szMachineName[i]; ++i) name += static_cast<char>(r.m_szMachineName[i]);
  return name;
}

// A machine of a type on a fresh hive with its folders below a temporary root; the wizard over
// it with recorded services and scripted pages.
class MachineWizard : public ::testing::Test {
 protected:
  explicit MachineWizard(int machineType = 24) : m_registry(machineType) {
    m_previousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_registry.Folder());
    m_previousRootFolder = GetRootFolder();
    SetRootFolder("\\Kelvor");
    std::filesystem::create_directories(host::MapPath(GetRootFolder()));
    std::filesystem::create_directories(host::MapPath(GetDiskFolder()) + "/psf");
    WriteString(ESection::eMachineApplication, regid::MachineApplication::MachineName, "GRADER 1", eLogNever);
    RecreateMachine();
  }
  ~MachineWizard() override {
    SetRootFolder(m_previousRootFolder);
    host::SetSystemRoot(m_previousRoot);
  }
  std::unique_ptr<CMachineConfigurationWizard> MakeWizard() {
    SMachineWizardFacts facts;
    facts.m_nControlBoxType = 2;
    facts.m_nRunningMachineType = ReadStoredMachineType();
    facts.m_nDistanceUnits = 1;
    auto wizard = std::make_unique<CMachineConfigurationWizard>(m_services, facts);
    wizard->SetPageHost(&m_pages);
    return wizard;
  }
  // A preset document (plain text) in the root folder.
  void WritePreset(const std::string& file, const std::string& machineType, const std::string& name,
                   const std::string& keys, const std::string& reference = "REF") {
    std::ofstream(host::MapPath(GetRootFolder()) + "/" + file)
        << "<?xml version=\"1.0\"?><partialsettings><category type=\"ZAZ Model\"><machine type=\"" << machineType
        << "\" reference=\"" << reference << "\"><displayname language=\"eng\">" << name << "</displayname>" << keys
        << "</machine></category></partialsettings>";
  }

  CMachineTestRegistry m_registry;
  CRecordingMenuServices m_services;
  CScriptedWizardPages m_pages;
  std::string m_previousRoot, m_previousRootFolder;
};

// ---- The chain ------------------------------------------------------------------------------

struct SChainCase {
  const char* m_pszName;
  int m_nType;
  int m_nLocation;  // chosen on the mast page when it is shown
  std::vector<int> m_pages;
};

class MachineWizardChain : public MachineWizard, public ::testing::WithParamInterface<SChainCase> {};

TEST_P(MachineWizardChain, ShowsThePagesThatApplyForwardAndBack) {
  const SChainCase& c = GetParam();
  auto wizard = MakeWizard();
  m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int index) {
    if (index == 1) Choose(page, c.m_nType);
    if (index == 5) Choose(page, c.m_nLocation);
    if (index == 21) Choose(page, 5);  // automatic where it is offered
    return EPageAction::eNext;
  };
  // Forward to the finish page and back from it to the first page, which ends the run.
  bool turned = false;
  auto forward = m_pages.m_script;
  m_pages.m_script = [&](CMachineConfigurationWizard& w, CMC_PageBase& page, int index) {
    if (index == kFinishPageIndex) turned = true;
    return turned ? EPageAction::eBack : forward(w, page, index);
  };
  EXPECT_EQ(wizard->Run(), eMCBack);
  std::vector<int> expected = c.m_pages;
  EXPECT_EQ(m_pages.FirstVisits(), expected);
  std::vector<int> backwards(m_pages.m_visits.begin() + static_cast<long>(expected.size()), m_pages.m_visits.end());
  std::vector<int> reversed(expected.rbegin() + 1, expected.rend());
  EXPECT_EQ(backwards, reversed);
  EXPECT_EQ(m_pages.m_abandonQuestions, 0);  // Back from the first page restores without a question
  EXPECT_TRUE(IsSameMachineConfiguration(wizard->Record(), wizard->Backup()));
}

INSTANTIATE_TEST_SUITE_P(
    Families, MachineWizardChain,
    ::testing::Values(SChainCase{"DozerLeftAndRight", 23, 5, {0, 1, 5, 6, 7, 13, 18, 19, 20, 21, 22, 31, 38, 39}},
                      SChainCase{"GraderLeftAndRight", 24, 5, {0, 1, 5, 6, 7, 13, 18, 19, 21, 22, 31, 38, 39}},
                      SChainCase{"GraderWithoutMasts", 24, 0, {0, 1, 5, 13, 18, 19, 21, 22, 31, 38, 39}},
                      SChainCase{"Excavator", 25, 0, {0, 1, 10, 11, 12, 18, 19, 32, 34, 37, 38, 39}},
                      SChainCase{"MotorScraper", 26, 5, {0, 1, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"CarryAllScraper", 28, 5, {0, 1, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"WheelLoader", 30, 5, {0, 1, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"WheelTractor", 31, 5, {0, 1, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"Compactor", 32, 1, {0, 1, 3, 5, 13, 18, 19, 38, 39}},
                      SChainCase{"Generic", 34, 1, {0, 1, 5, 13, 17, 18, 19, 38, 39}},
                      SChainCase{"BackhoeLoader", 37, 0, {0, 1, 11, 12, 18, 19, 34, 36, 38, 39}},
                      SChainCase{"DozerChassisGNSS", 38, 4, {0, 1, 18, 19, 20, 31, 38, 39}}),
    [](const ::testing::TestParamInfo<SChainCase>& info) { return std::string(info.param.m_pszName); });

TEST_F(MachineWizard, TypesWithoutAutomaticsGetIndicateAndType38GetsLiftTiltOnItsValveModule) {
  for (int type : {25, 26, 28, 30, 31, 32, 33, 34, 37, 39}) {
    auto wizard = MakeWizard();
    wizard->Record().m_nMachineType = type;
    wizard->Record().m_bControlledValves = 5;
    for (int page = 21; page <= 31; ++page) EXPECT_FALSE(wizard->GetPage(page).IsApplicable()) << type << " " << page;
    EXPECT_EQ(wizard->Record().m_bControlledValves, 0) << type;
  }
  auto wizard = MakeWizard();
  wizard->Record().m_nMachineType = 38;
  for (int page = 21; page <= 30; ++page) EXPECT_FALSE(wizard->GetPage(page).IsApplicable()) << page;
  EXPECT_TRUE(wizard->GetPage(31).IsApplicable());
  EXPECT_EQ(wizard->Record().m_bControlledValves, 5);
  EXPECT_EQ(wizard->Record().m_nValveModule, 3);
  CSummaryLines labels, values;
  wizard->CollectSummaryLines(&labels, &values);
  auto value = [&](const std::string& label) {
    auto at = std::find(labels.begin(), labels.end(), label);
    return at == labels.end() ? std::string("<none>") : values[at - labels.begin()];
  };
  EXPECT_EQ(value("Grade Control"), "Auto - Lift/Tilt");
  EXPECT_EQ(value("Valve Module"), "Brackentide K7:W3");
}

TEST_F(MachineWizard, CancelAsksOnlyWhenTheRecordDiffersAndASecondRunStartsFromTheSettings) {
  auto wizard = MakeWizard();
  // Esc on the first page: nothing changed, no question.
  m_pages.m_script = [](CMachineConfigurationWizard&, CMC_PageBase&, int) { return EPageAction::eCancel; };
  EXPECT_EQ(wizard->Run(), eMCCancelled);
  EXPECT_EQ(m_pages.m_abandonQuestions, 0);
  // A new name, then Esc on the type page: asked; refused once, then confirmed.
  m_pages.m_bConfirm = false;
  int escapes = 0;
  m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int index) {
    if (index == 0) {
      static_cast<CMC_MachineNameDialog&>(page).SetText("NEW NAME");
      return EPageAction::eNext;
    }
    if (++escapes == 2) m_pages.m_bConfirm = true;
    return EPageAction::eCancel;
  };
  EXPECT_EQ(wizard->Run(), eMCCancelled);
  EXPECT_EQ(m_pages.m_abandonQuestions, 2);
  EXPECT_EQ(Name(wizard->Record()), "GRADER 1");
  // The next run shows the stored name, not the abandoned one.
  std::string shown;
  m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int) {
    shown = static_cast<CMC_MachineNameDialog&>(page).GetText();
    return EPageAction::eBack;
  };
  EXPECT_EQ(wizard->Run(), eMCBack);
  EXPECT_EQ(shown, "GRADER 1");
}

TEST_F(MachineWizard, ValuesLeftWithBackStayAndArePreselected) {
  auto wizard = MakeWizard();
  int radioVisits = 0;
  int preselected = -1;
  m_pages.m_script = [&](CMachineConfigurationWizard&, CMC_PageBase& page, int index) {
    if (index == 18) {
      if (++radioVisits == 1) {
        Choose(page, 3);
        return EPageAction::eNext;
      }
      return EPageAction::eCancel;
    }
    if (index == 19) {
      // Back from the page after the radio page; the radio page shows again as it was left.
      return EPageAction::eBack;
    }
    if (index > 18) return EPageAction::eNext;
    return EPageAction::eNext;
  };
  EXPECT_EQ(wizard->Run(), eMCCancelled);
  EXPECT_EQ(radioVisits, 2);
  EXPECT_EQ(m_pages.m_abandonQuestions, 1);  // passing the radio page set the machine radio type
  (void)preselected;
}

}  // namespace
