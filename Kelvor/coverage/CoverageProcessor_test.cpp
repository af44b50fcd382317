#include "Kelvor/coverage/CoverageProcessor.h"

#include <gtest/gtest.h>

#include <mutex>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/testing/KeptMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/sensors/CompactionMessages.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Wait.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineSections.h"

namespace {

namespace C = regid::Coverage;

using wizard::testing::KeepLatest;

template <class E>
std::shared_ptr<const CSimpleMessage<E, unsigned int>> Event(int value, unsigned parameter = 0) {
  return std::make_shared<CSimpleMessage<E, unsigned int>>(
      CSimpleMessage<E, unsigned int>{static_cast<E>(value), parameter});
}

// A soil compactor with the OB587 meter, a design in \d, map 6.
class CoverageProcessorTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("d");
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, "\\d\\Road.dxf", eLogNever);
    WriteByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting, 1, eLogNever);
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, 6);
  }
  void TearDown() override {
    m_pProcessor.reset();
    KeepLatest<CMachinePosition>(nullptr, 0);
    KeepLatest<CCompactionData>(nullptr, 0);
    CTempRootTest::TearDown();
  }
  CCoverageProcessor& Processor() {
    if (!m_pProcessor) {
      m_pProcessor = std::make_unique<CCoverageProcessor>(nullptr, true);
      m_pProcessor->GetFiles().SetJobPublisher([](CThreadedJob* job) {
        job->Run();
        delete job;
      });
    }
    return *m_pProcessor;
  }
  // Reconfigures and lets the reader hand the grid over, as the module's queue would.
  void OpenNow() {
    Processor().Reconfigure();
    HANDLE finished = Processor().GetFiles().GetReaderFinishedEvent();
    ASSERT_NE(finished, nullptr);
    ASSERT_EQ(WaitForSingleObject(finished, 60000), WAIT_OBJECT_0);
    Processor().ProcessMessage(Event<ESimpleUIEvent>(79, Processor().GetFiles().GetReaderIdentifier()));
    ASSERT_NE(Processor().GetFiles().GetGrid(), nullptr);
  }
  std::shared_ptr<CCompactorMachinePosition> Position(double y, DWORD meterFlags = 0x30) {
    auto p = std::make_shared<CCompactorMachinePosition>(m_clock.Now());
    p->LeftPosition = {-1, y, 100};
    p->RightPosition = {1, y, 100};
    p->m_anCompactionState[0] = static_cast<int32_t>(meterFlags);
    return p;
  }

  CDrivenTickClock m_clock{10000};
  CMachineTestRegistry m_registry{32};
  std::unique_ptr<CCoverageProcessor> m_pProcessor;
};

}  // namespace

// A pass on the virtual tick: one position a second, 1 m apart, with compaction readings; the
// cells between the first and the last position hold the readings and their passes.
TEST_F(CoverageProcessorTest, APassOfTheCompactorIsMapped) {
  m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
  OpenNow();
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(4, 5);
  Processor().ProcessMessage(std::shared_ptr<const CMachinePositionStatus>(status));
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x30));  // the drum works
  for (int i = 0; i < 5; ++i) {
    m_clock.Advance(1001);
    KeepLatest<CMachinePosition>(Position(i), m_clock.Now());
    KeepLatest<CCompactionData>(std::make_shared<CCompactionData>(m_clock.Now(), 400 + i, 20, 0), m_clock.Now());
    Processor().Poll();
  }
  EXPECT_EQ(Processor().GetQueueLength(), 0u);
  int32_t value = 0;
  ASSERT_TRUE(Processor().GetFiles().GetCellValue({17, 153}, 0, &value));  // 1.53 m: the second swath
  EXPECT_EQ(value, 402);
  ASSERT_TRUE(Processor().GetFiles().GetCellValue({17, 153}, 1, &value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(Processor().GetFiles().GetCellValue({17, 500}, 0, &value) && value > 0) << "beyond the last position";
}

// Compaction recording starts by itself by CompactionMappingMode and the meter's bit 4, in the
// position's flags and the last flags message alike.
TEST_F(CoverageProcessorTest, AutomaticStartByTheMappingModeAndTheMeterFlags) {
  struct SCase {
    int m_nMode;
    DWORD m_dwCarried, m_dwMessage;
    bool m_bStarts;
  };
  for (const SCase& c : {SCase{0, 0x30, 0x30, false}, SCase{1, 0x30, 0x30, true}, SCase{1, 0x20, 0x30, false},
                         SCase{1, 0x30, 0x20, false}, SCase{2, 0x20, 0x20, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.m_nMode << " flags " << c.m_dwCarried << "/" << c.m_dwMessage);
    m_pProcessor.reset();
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, false);
    m_registry.SetByte(ESection::eCoverage, C::CompactionMappingMode, c.m_nMode);
    Processor().ProcessMessage(Event<EConfigurationChange>(6));  // the design's name
    Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(c.m_dwMessage));
    m_clock.Advance(100);
    KeepLatest<CMachinePosition>(Position(0, c.m_dwCarried), m_clock.Now());
    Processor().Poll();
    EXPECT_EQ(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus), c.m_bStarts);
  }
  // A flags message whose bit 4 drops stops recording in mode 1.
  m_registry.SetByte(ESection::eCoverage, C::CompactionMappingMode, 1);
  Processor().ProcessMessage(Event<EConfigurationChange>(88));
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x30));
  Processor().Reconfigure();
  ASSERT_TRUE(Processor().IsRecording());
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x30));
  EXPECT_TRUE(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus)) << "bit 4 unchanged: nothing";
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x20));
  EXPECT_FALSE(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus));
}

// UI event 18 while recording: no swath joins the positions from before and after it.
TEST_F(CoverageProcessorTest, APositionModeSwitchRestartsTheSwaths) {
  m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
  OpenNow();
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(4, 5);
  Processor().ProcessMessage(std::shared_ptr<const CMachinePositionStatus>(status));
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x30));
  auto step = [&](double y) {
    m_clock.Advance(1001);
    KeepLatest<CMachinePosition>(Position(y), m_clock.Now());
    KeepLatest<CCompactionData>(std::make_shared<CCompactionData>(m_clock.Now(), 400, 20, 0), m_clock.Now());
    Processor().Poll();
  };
  step(0);
  step(1);
  Processor().ProcessMessage(Event<ESimpleUIEvent>(18));
  step(2);
  step(3);
  int32_t passes = 0;
  const auto passesAt = [&](int32_t y) {
    return Processor().GetFiles().GetCellValue({17, y}, 1, &passes) ? passes : 0;
  };
  EXPECT_EQ(passesAt(51), 1);
  EXPECT_EQ(passesAt(153), 0) << "nothing between the positions before and after the switch";
  EXPECT_EQ(passesAt(255), 1);
}
