/*
 * Hands the main window a tracked notification and checks the two files it then leaves in the
 * SystemSnap folder: the counters' text and a copy of the settings without the developer menu key.
 * The fixture declares the paving keys in the program's store and makes the folder before the
 * test, and releases the keys afterwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Kavren/runscreen/MainFrame.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

class CCountersServices final : public CMainFrameServices {
 public:
  // A fixed text that the test expects back unchanged in Messages.txt, line ends included.
  std::string DescribePublishCounters() override { return "class C3DSolution ------- \r\n  (~0 Hz)\r\n"; }
};

class SnapshotFilesTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // The program's own store, which the main window copies.
    DeclareKeys(store::GetAppSettings());
    MakeFolder("SystemSnap");
  }
  void TearDown() override {
    ReleasePavingKeys(store::GetAppSettings());
    CTempRootTest::TearDown();
  }
  CDrivenTickClock m_clock;
};

TEST_F(SnapshotFilesTest, TheSnapshotGetsTheCountersAndASettingsCopyWithoutTheDeveloperAccessCode) {
  GetPavingKeys().EnableDeveloperMenu.SetValue(4711, nullptr);
  GetPavingKeys().MachineName.SetValue("Paver 7", nullptr);
  ui::testing::CToolkitScreen screen{1};
  CCountersServices services;
  CMainFrame frame(&services);
  // The frame lives on the stack, so it must not delete itself.
  frame.m_bAutoDelete = false;
  frame.ProcessMessage(std::make_shared<const CTrackedNotificationMessageData>(4, 0));
  EXPECT_EQ(ReadHost("SystemSnap/Messages.txt"), "class C3DSolution ------- \r\n  (~0 Hz)\r\n");
  const std::string settings = ReadHost("SystemSnap/Settings.persist");
  EXPECT_NE(settings.find("Paver 7"), std::string::npos);
  EXPECT_NE(settings.find("CPUUsageReporting"), std::string::npos);  // its neighbours stay
  EXPECT_EQ(settings.find("EnableDeveloperMenu"), std::string::npos);
  // The value is looked for as well as the name, so a code kept under another name would also fail
  // the test.
  EXPECT_EQ(settings.find("4711"), std::string::npos);
  // The store itself keeps the value.
  EXPECT_EQ(GetPavingKeys().EnableDeveloperMenu.GetValue(), 4711);
}

}  // namespace
}  // namespace kavren
