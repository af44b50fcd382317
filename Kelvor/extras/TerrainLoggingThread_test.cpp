/*
 * Calls the logging thread's handlers directly, with settings in a test registry and logs in a
 * temporary folder, and checks the thread's state, the files and the reported failures. The thread
 * itself is not started: a test writes a setting and then passes in the message that announces it,
 * because a running log follows its settings on messages alone. Failures arrive through the
 * callback in m_messages, m_errors and m_modes, and published configuration changes in m_changes.
 */
#include "Kelvor/extras/TerrainLoggingThread.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Kelvor/extras/testing/TerrainLogReader.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/Path.h"
#include "host/file/testing/TempRoot.h"
#include "settings/schema/CommonSections.h"

namespace extras {
namespace {

namespace C = regid::Coverage;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

std::shared_ptr<const CConfigurationChange> Change(int code) {
  return std::make_shared<CConfigurationChange>(CConfigurationChange{static_cast<EConfigurationChange>(code), 0});
}

// The edges lie 3 m apart in easting at the same northing. No status or guidance settings are
// given, so the edge points are what gets logged.
std::shared_ptr<const CMachinePosition> PositionAt(double north) {
  auto p = std::make_shared<CMachinePosition>(0);
  p->LeftPosition = C3DCoord{100, north, 10};
  p->RightPosition = C3DCoord{103, north, 10.5};
  return p;
}

// The logging thread's handlers run on the test's thread; the data folder is \data below a
// temporary system root.
class TerrainLoggingThreadTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("data");
    // Recording needs both a mode other than 0 and the on status; the tests clear one of the two
    // to see it stop. The empty design name below leads to the NoDesign log.
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 3);
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
    WriteDouble(ESection::eCoverage, C::TerrainRecordSpacing, 0.5, eLogNever);
    WriteString(ESection::eLastDesign, regid::LastDesign::File, "", eLogNever);
  }
  std::unique_ptr<CTerrainLoggingThread> Make(const std::string& folder) {
    // The start event is null because no thread is run. The callback captures the fixture, which
    // outlives the object a test holds as a local.
    return std::make_unique<CTerrainLoggingThread>(nullptr, folder, [this](ETerrainMessage m, int error, int mode) {
      m_messages.push_back(m);
      m_errors.push_back(error);
      m_modes.push_back(mode);
    });
  }
  bool RecordingOn() const { return ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus); }

  std::string Data() const { return host::MapPath("\\data"); }
  std::string DataFile(const std::string& name) const { return Data() + "/" + name; }

  CMachineTestRegistry m_registry{23};
  CPublishedMessages<CConfigurationChange> m_changes;
  std::vector<ETerrainMessage> m_messages;
  std::vector<int> m_errors;
  std::vector<int> m_modes;
};

TEST_F(TerrainLoggingThreadTest, LogsWhileOnAndFollowsTheSettingsAndTheDesign) {
  auto thread = Make(Data());
  thread->StartUp();
  ASSERT_TRUE(thread->IsLogging());
  EXPECT_TRUE(thread->IsSubscribedToPositions());
  EXPECT_EQ(thread->GetPeriod(), CTerrainLoggingThread::kLoggingPeriodMs);
  const std::string noDesign = DataFile("Current Terrain NoDesign.st");
  EXPECT_EQ(thread->GetRecorder()->GetFileName(), noDesign);
  for (int i = 0; i < 4; ++i) thread->ProcessMessage(PositionAt(1000 + 0.3 * i));

  // Switched off by the settings: the log is closed with what it holds.
  m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, false);
  // The setting alone changes nothing; the thread compares it with its own state when change 22
  // arrives.
  thread->ProcessMessage(Change(22));
  EXPECT_FALSE(thread->IsLogging());
  EXPECT_FALSE(thread->IsSubscribedToPositions());
  EXPECT_EQ(thread->GetPeriod(), CTerrainLoggingThread::kIdlePeriodMs);
  const auto log = terrain_testing::ReadTerrainLog(noDesign);
  ASSERT_EQ(log.m_samples.size(), 2u);  // 0 and 0.6 m; 0.3 and 0.9 m are too close
  EXPECT_NEAR(log.m_samples[1].m_point1.m_dNorthing, 1000.6, 0.005);
  // Easting 103 is the right edge, kept as an offset of 3000 mm from the left one at 100.
  EXPECT_NEAR(log.m_samples[1].m_point2.m_dEasting, 103, 0.005);

  // On again by the run screen's key (device configuration change 1), then a new design: the log
  // moves beside it.
  m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
  using CDeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  thread->ProcessMessage(
      std::make_shared<const CDeviceChange>(CDeviceChange{static_cast<EDeviceConfigurationChangeEvent>(1), 0}));
  ASSERT_TRUE(thread->IsLogging());
  std::filesystem::create_directories(DataFile("Designs"));
  WriteString(ESection::eLastDesign, regid::LastDesign::File, "\\data\\Designs\\Road1.dsg", eLogNever);
  // Recording stays on throughout, so the new path shows that the open log was closed and another
  // begun, in the design's folder and under its name Road1.
  thread->ProcessMessage(Change(6));
  ASSERT_TRUE(thread->IsLogging());
  EXPECT_EQ(thread->GetRecorder()->GetFileName(), DataFile("Designs/Current Terrain Road1.st"));

  // Mode 0 forces recording off whatever the on status says.
  m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 0);
  thread->ProcessMessage(Change(22));
  EXPECT_FALSE(thread->IsLogging());
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(TerrainLoggingThreadTest, NoCardAtStartUpSwitchesRecordingOff) {
  // This folder is not created, so StartUp takes the card as absent although the settings ask for
  // recording.
  auto thread = Make(DataFile("absent"));
  thread->StartUp();
  EXPECT_FALSE(thread->IsLogging());
  EXPECT_FALSE(thread->IsSubscribedToPositions());
  EXPECT_FALSE(RecordingOn());
  EXPECT_EQ(m_messages, std::vector<ETerrainMessage>{ETerrainMessage::eNoCard});
  EXPECT_EQ(m_modes, std::vector<int>{3});
  // Fatal on null, because the next line dereferences the message.
  ASSERT_NE(m_changes.WaitFor(1), nullptr);
  EXPECT_EQ(static_cast<int>(m_changes.WaitFor(1)->m_Event), 22);
}

TEST_F(TerrainLoggingThreadTest, CardRemovedWhileLoggingKeepsTheLastBlock) {
  auto thread = Make(Data());
  thread->StartUp();
  ASSERT_TRUE(thread->IsLogging());
  const std::string file = thread->GetRecorder()->GetFileName();
  // The positions are 1 m apart, more than the 0.5 m spacing, so all three are taken.
  for (int i = 0; i < 3; ++i) thread->ProcessMessage(PositionAt(1000 + i));
  thread->ProcessMessage(
      std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardRemoved));
  EXPECT_FALSE(thread->IsLogging());
  EXPECT_FALSE(thread->IsSubscribedToPositions());
  EXPECT_FALSE(RecordingOn());
  // All three samples must be in the file, so a block still being filled has to be written before
  // the recorder is dropped.
  EXPECT_EQ(terrain_testing::ReadTerrainLog(file).m_samples.size(), 3u);
  EXPECT_EQ(m_errors, std::vector<int>{CTerrainLogRecorder::kNoCardError});
  // Positions after the card went are not taken.
  thread->ProcessMessage(PositionAt(1010));
  // 1010 lies 8 m beyond the last logged position, so the spacing cannot be what keeps it out.
  EXPECT_EQ(terrain_testing::ReadTerrainLog(file).m_samples.size(), 3u);
}

// Recording mode 0 is recording off, whatever the on status says: taking the card out then is no
// failure of terrain logging, so nothing is switched off and no box is shown.
TEST_F(TerrainLoggingThreadTest, CardRemovedWithRecordingModeOffReportsNothing) {
  m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 0);
  auto thread = Make(Data());
  thread->StartUp();
  ASSERT_FALSE(thread->IsLogging());
  thread->ProcessMessage(
      std::make_shared<const CRemovableStorageDeviceEvent>(CRemovableStorageDeviceEvent::kCardRemoved));
  EXPECT_TRUE(m_messages.empty());
  EXPECT_TRUE(m_errors.empty());
  // SetUp made the status true and it must remain so: mode 0 by itself already keeps recording
  // off.
  EXPECT_TRUE(RecordingOn());
}

TEST(TerrainPositionOf, EdgePointsAndTheirCategory) {
  auto position = PositionAt(500);
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(2, 3);
  // The cast is allowed because PositionAt creates a non-const object and adds const only in its
  // return type.
  std::const_pointer_cast<CMachinePosition>(position)->SetStatus(status);
  const STerrainPosition p = TerrainPositionOf(*position, false);
  EXPECT_EQ(p.m_point1.m_dNorthing, 500);
  EXPECT_EQ(p.m_point1.m_dEasting, 100);
  EXPECT_EQ(p.m_point2.m_dElevation, 10.5);
  // The two accuracies differ so that a mix-up would show: 2 is the horizontal one, 3 would be the
  // other.
  EXPECT_EQ(p.m_nStatusCategory, 2);
  EXPECT_FALSE(p.m_bHasGPSTime);

  // No edge points are set here, so the position is not loggable and gets category 8.
  auto invalid = std::make_shared<CMachinePosition>(0);
  EXPECT_EQ(TerrainPositionOf(*invalid, false).m_nStatusCategory, 8);
}

}  // namespace
}  // namespace extras
