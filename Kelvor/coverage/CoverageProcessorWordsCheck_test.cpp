// The coverage processor's recording switch by map type and meter flags, and the update that a
// changed compaction value makes due.
#include <gtest/gtest.h>

#include "Kelvor/coverage/CoverageProcessor.h"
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

// A soil compactor with the OB587 meter, a design in \d, map 6.
class CoverageRecordingSwitchTest : public host::testing::CTempRootTest {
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
  void OpenNow() {
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
    Processor().Reconfigure();
    HANDLE finished = Processor().GetFiles().GetReaderFinishedEvent();
    ASSERT_NE(finished, nullptr);
    ASSERT_EQ(WaitForSingleObject(finished, 60000), WAIT_OBJECT_0);
    Processor().ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
        CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(79),
                                                     Processor().GetFiles().GetReaderIdentifier()}));
    ASSERT_NE(Processor().GetFiles().GetGrid(), nullptr);
  }
  std::shared_ptr<CCompactorMachinePosition> Position(double y) {
    auto p = std::make_shared<CCompactorMachinePosition>(m_clock.Now());
    p->LeftPosition = {-1, y, 100};
    p->RightPosition = {1, y, 100};
    p->m_anCompactionState[0] = 0x30;
    return p;
  }

  CDrivenTickClock m_clock{10000};
  CMachineTestRegistry m_registry{32};
  std::unique_ptr<CCoverageProcessor> m_pProcessor;
};

}  // namespace

// Map types 0 and 8 map nothing: recording counts as off and no map opens, but the operator's
// switch is left as it was.
TEST_F(CoverageRecordingSwitchTest, MapTypesThatMapNothingLeaveTheSwitchAlone) {
  for (int map : {0, 8}) {
    SCOPED_TRACE(map);
    m_pProcessor.reset();
    m_registry.SetByte(ESection::eCoverage, C::TerrainRecordingMode, map);
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
    Processor().Reconfigure();
    EXPECT_FALSE(Processor().IsRecording());
    EXPECT_EQ(Processor().GetFiles().GetGrid(), nullptr);
    EXPECT_EQ(Processor().GetFiles().GetReaderFinishedEvent(), nullptr);
    EXPECT_TRUE(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus));
  }
}

// A flags word is weighed when its bit 4 changed or the word before it had bit 5 clear; each
// meter keeps its own previous word. Recording is switched back on between the two words so
// that a word that is not weighed shows as recording left on.
TEST_F(CoverageRecordingSwitchTest, MeterFlagsStopRecordingByTheMappingMode) {
  const struct {
    int m_nMode;
    DWORD m_dwFirst;
    bool m_bSecondHarnik;
    DWORD m_dwSecond;
    bool m_bStaysOn;
  } cases[] = {
      {1, 0x20, false, 0x20, true},   // bit 4 unchanged after bit 5: nothing
      {1, 0x00, false, 0x00, false},  // bit 5 was clear: weighed, bit 4 clear stops
      {2, 0x30, false, 0x20, true},   // mode 2 records regardless
      {0, 0x20, false, 0x30, false},  // mode 0 never records
      {1, 0x20, true, 0x20, false},   // the Harnik word had no predecessor: weighed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.m_nMode << " " << c.m_dwFirst << " then " << c.m_dwSecond
                                    << (c.m_bSecondHarnik ? " (Harnik)" : ""));
    m_pProcessor.reset();
    m_registry.SetByte(ESection::eCoverage, C::CompactionMappingMode, c.m_nMode);
    OpenNow();
    Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(c.m_dwFirst));
    m_registry.Set(ESection::eCoverage, C::TerrainRecordingOnStatus, true);
    Processor().Reconfigure();
    ASSERT_TRUE(Processor().IsRecording());
    if (c.m_bSecondHarnik)
      Processor().ProcessMessage(std::make_shared<const CHarnikFlagsMessage>(c.m_dwSecond));
    else
      Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(c.m_dwSecond));
    EXPECT_EQ(Processor().IsRecording(), c.m_bStaysOn);
    EXPECT_EQ(ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus), c.m_bStaysOn);
  }
}

// On the compaction map an unchanged value within the update period makes no swath; a changed
// value makes one at once, from the last taken position.
TEST_F(CoverageRecordingSwitchTest, AChangedCompactionValueMakesTheUpdateDue) {
  OpenNow();
  auto status = std::make_shared<CMachinePositionStatus>();
  status->SetAccuracy(4, 5);
  Processor().ProcessMessage(std::shared_ptr<const CMachinePositionStatus>(status));
  Processor().ProcessMessage(std::make_shared<const COB587FlagsMessage>(0x30));
  const struct {
    double m_dY;
    int m_nValue;
  } steps[] = {{0, 400}, {0.4, 400}, {0.8, 401}};
  int32_t value = 0;
  for (const auto& s : steps) {
    m_clock.Advance(200);
    KeepLatest<CMachinePosition>(Position(s.m_dY), m_clock.Now());
    KeepLatest<CCompactionData>(std::make_shared<CCompactionData>(m_clock.Now(), s.m_nValue, 20, 0), m_clock.Now());
    Processor().Poll();
    if (s.m_dY == 0.4) {
      EXPECT_FALSE(Processor().GetFiles().GetCellValue({0, 20}, 0, &value) && value > 0) << "unchanged value";
    }
  }
  ASSERT_TRUE(Processor().GetFiles().GetCellValue({0, 20}, 0, &value));
  EXPECT_EQ(value, 401);
  ASSERT_TRUE(Processor().GetFiles().GetCellValue({0, 60}, 0, &value));
  EXPECT_EQ(value, 401);
}
