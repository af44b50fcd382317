// The compactor 3D manager on the test thread, which plays the I/O manager thread: the KZQ status
// and its decoupling tests, the flags and gear from the OB587 sensor, the compaction values
// published, the values stamped on its positions (only from good, recent readings), the choice of
// one compaction sensor, and the speed and pitch sent to the OB587 sensor.

#include "Kelvor/control/GNCManagerCompactor3D.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kelvor/control/testing/DozerManagerBench.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/handlers/OB587DeviceHandler.h"
#include "devices/sensors/CompactionMessages.h"
#include "gnc/Records.h"
#include "gnc/SensorData3D.h"
#include "gnc/SensorDataHub.h"

namespace {

using testing_dozer::CDozerManagerBench;

class CTestCompactor : public CGNCManager_Compactor_3D {
 public:
  using CGNCManager_Compactor_3D::CGNCManager_Compactor_3D;
  int KZQStatus() const { return GetStatusPublisher().GetSensorStatus(kKZQStatusIndex); }
  std::shared_ptr<const CCompactorMachinePosition> Position() {
    return std::dynamic_pointer_cast<const CCompactorMachinePosition>(CreateMachinePosition(1));
  }
};

COB587SensorData OB587(int state, WORD rmv, BYTE flags) {
  COB587SensorData reading;
  reading.SetStatus(state);
  reading.m_awMeasurement[0] = 123;  // KZQ
  reading.m_awMeasurement[1] = rmv;
  reading.m_awMeasurement[2] = 300;  // frequency
  reading.m_awMeasurement[3] = 150;  // amplitude
  reading.m_awMeasurement[4] = 250;  // temperature
  reading.m_awMeasurement[5] = 80;   // moisture
  reading.m_bFlags = flags;
  reading.m_dwLatencyMs = 40;
  return reading;
}

COZ538SensorData OZ538(BYTE selector) {
  COZ538SensorData reading;
  reading.SetStatus(eSensorDataValid);
  reading.m_awWord[0] = 211;
  reading.m_awWord[1] = 222;
  reading.m_abByte[0] = selector;
  return reading;
}

class Compactor3DManagerTest : public ::testing::Test {
 public:
  explicit Compactor3DManagerTest(CDeviceSet devices = CDeviceSet{{58, 44, 1, 55}, {58, 51, 1, 94}}) {
    m_bench.m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
    m_bench.m_handlers.clear();
    CGNCDeviceFacts facts;
    facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
    m_bench.m_pDevices = std::make_unique<CGNCDevices>(m_bench.m_bench.m_controlBox, m_bench.m_inner,
                                                       m_bench.m_handlers, devices, facts);
    m_bench.m_bench.Run(300);
    m_pManager = m_bench.Make<CTestCompactor>();
    m_pManager->BindSensorData();
    m_bench.m_bench.TakeSent();
    m_gear = GNC::CSensorDataHub<GNC::CSensorDataGearDirection>::Connect(
        [this](const GNC::CSensorDataGearDirection& s) { m_vecGears.push_back(s.m_nDirection); },
        m_pManager->GetTravelDirectionId());
  }
  ~Compactor3DManagerTest() override { GNC::CSensorDataHub<GNC::CSensorDataGearDirection>::Disconnect(m_gear); }

  CGNCDeviceSinks& Sinks() { return m_bench.m_pDevices->Sinks(); }

  CDozerManagerBench m_bench{32};
  std::unique_ptr<CTestCompactor> m_pManager;
  CPublishedMessages<COB587FlagsMessage> m_flags;
  CPublishedMessages<CCompactionData> m_compaction;
  GNC::CSensorConnection m_gear;
  std::vector<int> m_vecGears;
};

TEST_F(Compactor3DManagerTest, KZQStatusAndDecouplingTests) {
  ASSERT_EQ(m_pManager->GetRMVDecouplingThreshold(), 170);
  ASSERT_EQ(m_pManager->GetJumpDecouplingThreshold(), 800);
  struct OB587Case {
    int state;
    WORD rmv;
    int status;
  } const ob587[] = {{0, 170, 1}, {0, 171, 62}, {3, 171, 3}, {1, 0, 3}, {0, 0xFFFF, 62}};
  for (const auto& c : ob587) {
    Sinks().OB587.OnData(OB587(c.state, c.rmv, 0));
    EXPECT_EQ(m_pManager->KZQStatus(), c.status) << c.state << " " << c.rmv;
  }
  struct HarnikCase {
    int state;
    WORD jump;
    BYTE deviceFlags;  // 0x0F sets the decoupling bit
    int status;
  } const harnik[] = {
      {0, 900, 0x0F, 62}, {0, 900, 0x07, 1}, {0, 800, 0x0F, 1}, {0, 0xFFFB, 0x0F, 1},  // -5: never decoupled
      {3, 900, 0x0F, 3},
  };
  for (const auto& c : harnik) {
    const WORD words[6] = {10, c.jump, 0, 0, 0, 0};
    m_pManager->OnHarnikReading(CHarnikSensorData(c.state, 5, words, c.deviceFlags));
    EXPECT_EQ(m_pManager->KZQStatus(), c.status) << c.state << " " << c.jump << " " << int(c.deviceFlags);
  }
}

TEST_F(Compactor3DManagerTest, FlagsAndGearOnlyFromGoodReadingsAndOnChange) {
  Sinks().OB587.OnData(OB587(0, 0, 0));  // the first good reading: flags 0 and reverse
  Sinks().OB587.OnData(OB587(0, 0, 0));  // unchanged: nothing
  ASSERT_EQ(m_flags.All().size(), 1u);
  EXPECT_EQ(m_vecGears, (std::vector<int>{GNC::eGearReverse}));
  // A faulty reading's flags set no gear; the next good one publishes again.
  Sinks().OB587.OnData(OB587(3, 0, 0x04));
  EXPECT_EQ(m_flags.All().size(), 1u);
  EXPECT_EQ(m_vecGears.size(), 1u);
  Sinks().OB587.OnData(OB587(0, 0, 0));
  Sinks().OB587.OnData(OB587(0, 0, 0x05));  // forward
  ASSERT_EQ(m_flags.All().size(), 3u);
  EXPECT_EQ(m_flags.All()[2]->m_dwFlags, 0x05u);
  EXPECT_EQ(m_vecGears, (std::vector<int>{GNC::eGearReverse, GNC::eGearReverse, GNC::eGearForwards}));

  // Compaction values of a good reading; the empty record for a faulty one.
  ASSERT_EQ(m_compaction.All().size(), 5u);
  const CCompactionData& good = *m_compaction.All()[4];
  EXPECT_EQ(good.m_wFirstValue, 123);
  EXPECT_EQ(good.m_wSecondValue, 0);
  EXPECT_EQ(good.m_dwLatencyMs, 40u);
  EXPECT_TRUE(m_compaction.All()[2]->IsEmpty());
}

TEST_F(Compactor3DManagerTest, PositionsCarryOnlyGoodRecentValues) {
  auto position = m_pManager->Position();
  ASSERT_NE(position, nullptr);
  for (int16_t value : position->m_anCompaction) EXPECT_EQ(value, -1);
  EXPECT_EQ(position->m_anCompactionState[0], 0);
  EXPECT_EQ(position->m_anCompactionState[1], 0);

  Sinks().OB587.OnData(OB587(0, 0, 0x15));
  Sinks().OZ538.OnData(OZ538(0));
  position = m_pManager->Position();
  EXPECT_EQ(position->m_anCompaction[0], 300);  // frequency
  EXPECT_EQ(position->m_anCompaction[1], 150);  // amplitude
  EXPECT_EQ(position->m_anCompaction[2], 80);   // moisture
  EXPECT_EQ(position->m_anCompaction[3], 211);  // the OZ538's first temperature over the OB587's
  EXPECT_EQ(position->m_anCompactionState[0], 0x15);
  Sinks().OZ538.OnData(OZ538(1));
  EXPECT_EQ(m_pManager->Position()->m_anCompaction[3], 222);
  // A compaction meter's frequency and amplitude win over the OB587 sensor's; its flags go beside.
  const WORD words[6] = {10, 20, 310, 160, 0, 0};
  m_pManager->OnHarnikReading(CHarnikSensorData(eSensorDataValid, 5, words, 0x0F));
  position = m_pManager->Position();
  EXPECT_EQ(position->m_anCompaction[0], 310);
  EXPECT_EQ(position->m_anCompaction[1], 160);
  EXPECT_EQ(position->m_anCompaction[2], 80);
  EXPECT_EQ(position->m_anCompactionState[1], 0x3F);

  // Silent sensors stamp nothing once their readings are a second old.
  m_bench.m_clock.Advance(CGNCManager_Compactor_3D::kReadingMaxAgeMs);
  position = m_pManager->Position();
  for (int16_t value : position->m_anCompaction) EXPECT_EQ(value, -1);
  EXPECT_EQ(position->m_anCompactionState[0], 0);

  // Nor does a sensor whose last reading is faulty.
  Sinks().OB587.OnData(OB587(3, 0, 0x15));
  EXPECT_EQ(m_pManager->Position()->m_anCompaction[0], -1);
}

TEST_F(Compactor3DManagerTest, SpeedAndPitchGoToTheOB587SensorWhenPresent) {
  CMachinePosition position(1);
  position.VelocityHorizontalSize = 1.5;
  position.MachinePitch = 0.0;
  ASSERT_NE(m_bench.m_inner.GetControlBoxStack(), nullptr);
  m_pManager->OnSensorDataWithPosition(GNC::CEstimates3D(), std::make_shared<CMachinePosition>(position));
  position.MachinePitch = 1e308;
  m_pManager->OnSensorDataWithPosition(GNC::CEstimates3D(), std::make_shared<CMachinePosition>(position));
  std::vector<CCANFrame> sent;
  for (const CCANFrame& frame : m_bench.m_pPort->TakeSent())
    if (frame.id == COB587DeviceHandler::kSpeedAndPitchFrameId) sent.push_back(frame);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data[0], 150);
  EXPECT_EQ(sent[0].data[1], 0);
}

TEST_F(Compactor3DManagerTest, TheFactoryMakesItForACompactor) {
  auto factory = CGNCManagerBase::GetManagerFactory(1);
  ASSERT_NE(factory, nullptr);
  auto manager = factory->Create(m_bench.m_inner, m_bench.m_bench.m_controlBox, m_bench.m_pDevices.get());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetClassName(), "class CGNCManager_Compactor_3D");
}

class CompactorWithBothMetersTest : public Compactor3DManagerTest {
 public:
  CompactorWithBothMetersTest() : Compactor3DManagerTest(CDeviceSet{{58, 44, 1, 55}, {58, 45, 1, 56}}) {}
};

TEST_F(CompactorWithBothMetersTest, OnlyTheOB587SensorIsUsed) {
  EXPECT_TRUE(Sinks().OB587.IsWired());
  EXPECT_FALSE(Sinks().Harnik.IsWired());
}

}  // namespace
