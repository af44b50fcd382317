// The storage card's activities: each part of the program that reads or writes files on the card
// announces the start and end of its work on the bus with its source, for the card LED. The parts
// that run on threads of their own (design paging, linework reading, coverage processing, the
// office link) are shown by their own modules' tests; the start-up design load in the running
// program here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/design/DesignEditors.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/MenuExecutables.h"
#include "Kelvor/wizard/SettingsFileDialogs.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "NavigationEngineLib/engines/PlaneDesign.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/StorageCardActivities.h"
#include "ShellLib/testing/FixedSnapSaver.h"
#include "devices/firmware/FirmwareFileCatalogue.h"
#include "devices/firmware/UpgradeFirmwareFileReader.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "host/user/UserHost.h"
#include "settings/AppSettings.h"
#include "settings/access/SettingsExport.h"

namespace {

using CHardwareEvent = CSimpleMessage<EHardwareEvent, unsigned int>;

// A grader's settings in a fresh hive, the program's root folder "\Kelvor" on the card.
class StorageCardActivities : public ::testing::Test {
 protected:
  StorageCardActivities() {
    m_previousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_registry.Folder());
    m_previousRootFolder = GetRootFolder();
    SetRootFolder("\\Kelvor");
    std::filesystem::create_directories(Host(""));
  }
  ~StorageCardActivities() override {
    SetRootFolder(m_previousRootFolder);
    host::SetSystemRoot(m_previousRoot);
  }
  // The host path of a file in the root folder.
  static std::string Host(const std::string& name) { return host::MapPath(GetRootFolder()) + "/" + name; }
  static void Write(const std::string& name, const std::string& text, mode_t mode = 0600) {
    std::filesystem::create_directories(std::filesystem::path(Host(name)).parent_path());
    std::ofstream(Host(name)) << text;
    ::chmod(Host(name).c_str(), mode);
  }

  CMachineTestRegistry m_registry{24};
  wizard::testing::CRecordingMenuServices m_services;
  std::string m_previousRoot, m_previousRootFolder;
};

TEST_F(StorageCardActivities, EachActivityAnnouncesItsStartAndEndWithItsSource) {
  Write("firmware/KV755_1_2_3.s", "S00600004844521B\n");
  Write("TOOL.MNU.EXE", "#!/bin/sh\nexit 0\n", 0700);
  const std::string design = GetRootFolder() + "\\DESIGN 01\\DESIGN 01.YVQ";
  std::filesystem::create_directories(Host("DESIGN 01"));
  // In the order they run: what the restore and the reading take is written by the rows before.
  const struct {
    const char* what;
    std::vector<unsigned int> sources;
    std::function<bool()> run;
  } cases[] = {
      {"settings export",
       {eCardActivityFiles},
       [] { return ExportSettingsXml(store::GetAppSettings(), GetRootFolder() + "\\Settings.xml"); }},
      {"configuration save", {eCardActivityFiles}, [] { return SaveSettingsFileNamed("SAVED", eDisplaySettingsFile); }},
      {"configuration restore",
       {eCardActivityFiles},
       [this] { return RestoreSettingsFileNamed("SAVED", eDisplaySettingsFile, m_services); }},
      {"settings import",
       {eCardActivityFiles},
       [] { return CKelvorApp().ImportRegistryFile(GetRootFolder() + "\\SAVED.DSP"); }},
      {"a menu program run from the card",
       {eCardActivityFiles},
       [] { return LaunchMenuExecutable(GetRootFolder() + "\\TOOL.MNU.EXE"); }},
      {"the plane design dialogs' files",
       {eCardActivityFiles, eCardActivityDesignFiles},
       [&] { return design::SaveEmptyDesign(design, CPlaneDesign(ePlaneEmptyDesign)); }},
      {"opening a surface design", {eCardActivityFiles}, [&] { return ReadYVQDesign(design) != nullptr; }},
      {"firmware file search",
       {eCardActivityFiles},
       [] { return firmware::ListFirmwareFiles(GetRootFolder() + "\\firmware").size() == 1; }},
      {"screen snapshot",
       {eCardActivityFiles},
       [] {
         CFixedSnapSaver saver;
         CNoWindowsOwner owner;
         return saver.Save(owner, "", "", "Grader", GetRootFolder(), false, 0) == CScreenSnapSaver::kSaved;
       }},
      {"firmware upgrade",
       {eCardActivityFirmware},
       [] {
         CUpgradeFirmwareFileReader reader;
         const bool opened = reader.Open(GetRootFolder() + "\\firmware\\KV755_1_2_3.s");
         reader.Close();
         return opened;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CStorageCardActivities activities;
    ASSERT_TRUE(c.run());
    for (unsigned int source : c.sources) EXPECT_TRUE(activities.StartedAndEnded(source)) << "source " << source;
    for (const auto& [event, source] : activities.Events())
      EXPECT_NE(std::find(c.sources.begin(), c.sources.end(), source), c.sources.end())
          << "event " << event << " of source " << source;
  }
}

class StorageCardActivityWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  StorageCardActivityWiringTest() : CRunningProgramTest(3) {}  // 800x480
};

// Loading the sample plane at start-up lists the design folders and reads the design from the
// card, and each announces its start and end on the bus.
TEST_F(StorageCardActivityWiringTest, TheStartUpDesignLoadAnnouncesItsCardActivities) {
  design::testing::CProgramResources resources;
  CPublishedMessages<CHardwareEvent> events;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  std::vector<std::pair<int, unsigned>> seen;
  const auto position = [&](EHardwareEvent event, unsigned source) {
    return std::find(seen.begin(), seen.end(), std::pair<int, unsigned>{event, source}) - seen.begin();
  };
  // The navigation processor ends its announcement once the load it logged has returned.
  for (size_t n = 1; n < 100; ++n) {
    if (!events.WaitFor(n, std::chrono::seconds(15))) break;
    seen.clear();
    for (const auto& event : events.All()) seen.emplace_back(event->m_Event, event->m_Param);
    if (position(eStorageCardActivityEnded, eCardActivityDesignLoad) < static_cast<long>(seen.size())) break;
  }
  const auto count = static_cast<long>(seen.size());
  // Each activity starts before it ends: the design list (the card's files and the design files),
  // then the design's own files.
  EXPECT_LT(position(eStorageCardActivityStarted, eCardActivityFiles),
            position(eStorageCardActivityEnded, eCardActivityFiles));
  EXPECT_LT(position(eStorageCardActivityStarted, eCardActivityDesignFiles),
            position(eStorageCardActivityEnded, eCardActivityDesignFiles));
  EXPECT_LT(position(eStorageCardActivityEnded, eCardActivityDesignFiles),
            position(eStorageCardActivityStarted, eCardActivityDesignLoad));
  EXPECT_LT(position(eStorageCardActivityStarted, eCardActivityDesignLoad),
            position(eStorageCardActivityEnded, eCardActivityDesignLoad));
  EXPECT_LT(position(eStorageCardActivityEnded, eCardActivityDesignLoad), count);
  // The main window takes what start-up left for it, as the other running-program tests let it.
  FocusTheMainWindow();
  host::PumpMessages();
}

}  // namespace
