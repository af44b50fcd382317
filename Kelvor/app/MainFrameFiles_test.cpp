// The main window's work on files: the receiver configuration check of a loaded design and the
// message statistics of the system snapshot, on a temporary system root.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <optional>
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "SharedLib/platform/DesignStorage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "settings/testing/SettingsTestSupport.h"

using namespace mainframe_testing;

namespace {

using CConfigChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Stands in for the real message box: it keeps the title and answers IDOK at once, so a test
// neither waits for a button nor needs a user, and can count boxes by the size of m_shown.
class CBoxCountingFrame : public CMainFrame {
 public:
  using CMainFrame::CMainFrame;
  int ShowRelayedBox(const CMessageBoxDetails& details) override {
    m_shown.push_back(details.m_strTitle);
    return IDOK;
  }
  std::vector<std::string> m_shown;
};

// The braces zero the other 255 bytes, so two records made from the same type and content compare
// equal as whole arrays.
CReceiverConfigRecord Record(BYTE type, BYTE content) {
  CReceiverConfigRecord record{};
  record[0] = type;
  record[1] = content;
  return record;
}

class MainFrameFilesTest : public ::testing::Test {
 protected:
  // Held as an optional so that SetUp chooses when the size takes effect, before the frame is
  // made. It is a member, so it lasts until after TearDown has destroyed the window.
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(480, 234);
    m_savedRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_hive.Folder());
    m_design = host::MapPath(GetDesignStorageFolder() + "\\Design");
    std::filesystem::create_directories(m_design);
    // Any model other than 0 lets the receiver file check run; the second test sets 0 to switch it
    // off.
    m_host.m_nModel = 3;
    m_frame = new CBoxCountingFrame(&m_host, 480, 234, false, false, false);
    m_hWnd = m_frame->m_hWnd;
    PumpUI();
    // Making the window already calls the host. Clearing after the pump leaves each test with only
    // the calls it causes itself.
    m_host.m_calls.clear();
  }
  void TearDown() override {
    // The handle is kept apart from m_frame, so a window that is already gone can be detected
    // without touching the frame object.
    if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    PumpUI();
    host::DeleteTempMaps();
    host::SetSystemRoot(m_savedRoot);
  }
  void Touch(const std::string& name) { std::ofstream(m_design / name) << "cfg"; }
  // Publishes the configuration change and pumps the queue, so the frame has handled it by the
  // time the caller checks the host.
  void DesignLoaded() {
    (new CMessage<CConfigChange>(std::shared_ptr<const CConfigChange>(
         MakePooled<CConfigChange>(CConfigChange{static_cast<EConfigurationChange>(6), 0}))))
        ->Publish();
    PumpUI();
  }

  CTemporaryHive m_hive;
  std::string m_savedRoot;
  std::filesystem::path m_design;
  CFakeMainFrameHost m_host;
  CBoxCountingFrame* m_frame = nullptr;
  HWND m_hWnd = nullptr;
};

TEST_F(MainFrameFilesTest, TheCoordinateSystemRecordsOfTheDesignsReceiverFileAreStoredWhenTheyDiffer) {
  CTraceCapture trace;
  Touch("receiver.cfg");
  // One record of type 3 and two of type 15: only the type 15 ones should be stored, in file
  // order.
  m_host.m_fileRecords = {Record(3, 1), Record(15, 7), Record(15, 8)};
  DesignLoaded();
  EXPECT_EQ(m_host.m_storedRecords, (std::vector<CReceiverConfigRecord>{Record(15, 7), Record(15, 8)}));
  EXPECT_TRUE(Has(m_host.m_calls, "PublishReceiverSettingsChanged"));
  EXPECT_EQ(trace.Count("CSIB records written to registry..."), 1u);

  // The same records again: the registry is left alone and nothing is logged.
  m_host.m_calls.clear();
  // The line counted above would otherwise still be in the capture, and the count of 0 below could
  // not hold.
  trace.Clear();
  DesignLoaded();
  EXPECT_FALSE(Has(m_host.m_calls, "StoreCoordinateSystemRecords"));
  EXPECT_EQ(trace.Count("CSIB"), 0u);

  // No coordinate system in the file.
  m_host.m_fileRecords = {Record(3, 1)};
  DesignLoaded();
  EXPECT_EQ(trace.Count("No Coordinate System defined in receiver configuration file"), 1u);
  EXPECT_FALSE(Has(m_host.m_calls, "StoreCoordinateSystemRecords"));
}

TEST_F(MainFrameFilesTest, MoreThanOneReceiverFileUnloadsTheDesignAndNavigationModelZeroSkipsTheCheck) {
  Touch("a.cfg");
  // The upper-case extension matters: the design has two receiver files only if the search ignores
  // case.
  Touch("b.CFG");
  m_host.m_fileRecords = {Record(15, 7)};
  m_host.m_nModel = 0;
  // Both files are already there, so the model alone explains why no box appears and the design
  // stays selected.
  DesignLoaded();
  EXPECT_TRUE(m_frame->m_shown.empty());
  EXPECT_FALSE(Has(m_host.m_calls, "DeselectDesign 1"));

  m_host.m_nModel = 3;
  DesignLoaded();
  EXPECT_EQ(m_frame->m_shown.size(), 1u);
  EXPECT_TRUE(Has(m_host.m_calls, "NotifySettingsChanged 1"));
  EXPECT_TRUE(Has(m_host.m_calls, "DeselectDesign 1"));
  // The file records do hold one of type 15, so this shows that the check stops before storing
  // once it finds two files.
  EXPECT_FALSE(Has(m_host.m_calls, "StoreCoordinateSystemRecords"));
}

TEST_F(MainFrameFilesTest, TheSystemSnapshotNotificationWritesTheMessageStatisticsAndIsAnswered) {
  // The statistics go into the snapshot's staging folder whatever the data folder is.
  const std::string savedRootFolder = GetRootFolder();
  SetRootFolder("\\Kelvor");
  std::filesystem::create_directories(std::filesystem::path(m_hive.Folder()) / "SystemSnap");
  auto snapshot = std::make_shared<CTrackedNotificationMessageData>(4, 0);
  // The test keeps its own pointers to both notifications so that it can read their pending counts
  // after delivery. The one with code 9 must be answered too, or its sender would go on waiting.
  auto other = std::make_shared<CTrackedNotificationMessageData>(9, 0);
  PublishTrackedNotification(snapshot, 5000);
  PublishTrackedNotification(other, 5000);
  PumpUI();
  std::ifstream file(std::filesystem::path(m_hive.Folder()) / "SystemSnap" / "Messages.txt");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "counters");
  EXPECT_EQ(snapshot->GetPendingCount(), 0u);
  EXPECT_EQ(other->GetPendingCount(), 0u);
  // The root folder is shared by the whole program. The checks above are EXPECT, not ASSERT, so a
  // failed one still lets the test reach this line.
  SetRootFolder(savedRootFolder);
}

}  // namespace
