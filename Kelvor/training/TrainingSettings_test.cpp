// The settings the training-mode generator is built from, read from a registry built for the
// machine type, and what the worker does with them when the configuration changes.
#include "Kelvor/training/TrainingSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/training/CANGeneratorWorker.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/testing/Eventually.h"
#include "settings/schema/MachineCodes.h"

namespace training {
namespace {

namespace D = regid::Dimensions;
using Change = CSimpleMessage<EConfigurationChange, unsigned int>;

void SetCoord(const CRegEntryID& id, const C3DCoord& value) {
  GetSectionKey(ESection::eDimensions)->SetCoord(id, value, eLogNever);
}

TEST(TrainingSettings, ExcavatorVectorsComeFromTheMeasureUp) {
  CMachineTestRegistry registry(eExcavator);
  SetCoord(D::LeftMeasureupMast, {-1.0, -2.0, 1.5});
  SetCoord(D::RightMeasureupMast, {-1.5, 0.0, 1.25});
  SetCoord(D::LeftMeasureupBoomPivotRHS, {0, 0.35, 1.6});
  WriteStoreDouble("Machine.Dimensions.Hex.BoomPivotHeight_BC", 2.5);
  const CTrainingGeometrySettings s = ReadTrainingGeometrySettings();
  EXPECT_EQ(s.m_nMachineType, eExcavator);
  EXPECT_DOUBLE_EQ(s.m_vectorMS.x, -0.5);  // right mast minus left mast
  EXPECT_DOUBLE_EQ(s.m_vectorMS.y, 2.0);
  EXPECT_DOUBLE_EQ(s.m_vectorMS.z, -0.25);
  EXPECT_DOUBLE_EQ(s.m_vectorMP.z, 1.6);
  EXPECT_DOUBLE_EQ(s.m_dBoomPivotHeight, 2.5);
  const CTrainingGeometry geometry = BuildTrainingGeometry(s);
  ASSERT_TRUE(geometry.m_bValid);
  EXPECT_DOUBLE_EQ(geometry.m_secondPointOffset.x, std::sqrt(0.25 + 4.0 + 0.0625));
  EXPECT_DOUBLE_EQ(geometry.m_dReferenceHeight, 4.1);

  // A measure-up without the second receiver's mast leaves the geometry absent: no positions.
  SetCoord(D::RightMeasureupMast, {kNoValue, kNoValue, kNoValue});
  EXPECT_FALSE(BuildTrainingGeometry(ReadTrainingGeometrySettings()).m_bValid);
}

TEST(TrainingSettings, ACentreMastMachineTakesItsCentreAntennaAsTheFirstPoint) {
  CMachineTestRegistry registry(32);  // a compactor: no side masts
  WriteDouble(ESection::eDimensions, D::CentreMastTopHeightAboveBolts_1, 3.6, eLogNever);
  WriteDouble(ESection::eDimensions, D::CentreAntennaBackFromCuttingEdgeBolts_1, 0.25, eLogNever);
  WriteDouble(ESection::eDimensions, D::CentreAntennaInFromBladeTip_1, 1.1, eLogNever);
  WriteDouble(ESection::eDimensions, D::BladeWidth, 2.2, eLogNever);
  const CTrainingGeometrySettings s = ReadTrainingGeometrySettings();
  EXPECT_DOUBLE_EQ(s.m_adLeftMastTopHeight[0], 3.6);
  EXPECT_DOUBLE_EQ(s.m_adLeftAntennaBack[0], 0.25);
  EXPECT_DOUBLE_EQ(s.m_adLeftAntennaIn[0], 1.1);
  const CTrainingGeometry geometry = BuildTrainingGeometry(s);
  ASSERT_TRUE(geometry.m_bValid);
  EXPECT_DOUBLE_EQ(geometry.m_secondPointOffset.x, 2.2);  // one antenna: the blade width across
  EXPECT_DOUBLE_EQ(geometry.m_dReferenceHeight, 3.6 + s.m_dMastTopOffset);
}

TEST(TrainingSettings, TheMastTopOffsetIsTheAntennasOrTheTargets) {
  CMachineTestRegistry registry(23);
  struct Case {
    int mastSensorType;
    int qyjType;
    double expected;
  };
  const Case cases[] = {
      {1, 2, 0.085},    // two GNSS receivers: MastTopToDessekOffset
      {2, 2, 0.085},    // one GNSS receiver
      {3, 2, 0.16397},  // total station, target type 2: MastTopToLurdoOffset
      {3, 1, 0.179},    // total station, any other target: MastTopToQYJOffset
  };
  for (const Case& c : cases) {
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.mastSensorType);
    registry.SetByte(ESection::eQYJ, regid::QYJ::QYJType, c.qyjType);
    RecreateMachine();
    EXPECT_DOUBLE_EQ(ReadTrainingGeometrySettings().m_dMastTopOffset, c.expected) << c.mastSensorType << c.qyjType;
  }
  DeleteMachine();
}

TEST(TrainingSettings, ChangeSixTakesTheModelAndTheWorkerRebuildsOnOneTenAndEleven) {
  CMachineTestRegistry registry(23);
  registry.SetByte(ESection::eNavigation, regid::Navigation::Model, 3);
  CTrainingGeometrySettings start;
  start.m_dBladeWidth = 2.0;
  CPositionGenerator generator(CTrainingSteps{}, start);
  generator.OnConfigurationChange(6, ReadTrainingGeometrySettings());
  EXPECT_EQ(generator.GetModel(), 3);
  EXPECT_TRUE(registry.Log().Contains("PositionGenerator: Restarting machine positions"));

  // The worker reads the settings again for 1, 10 and 11 and ignores other changes.
  WriteDouble(ESection::eDimensions, D::BladeWidth, 3.0, eLogNever);
  CCANGeneratorWorker worker(CTrainingSteps{}, start, false, nullptr);
  for (const unsigned code : {5u, 6u, 40u}) {
    worker.ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(code), 0}));
    EXPECT_DOUBLE_EQ(worker.GetGenerator().GetGeometry().m_secondPointOffset.x, 2.0) << code;
  }
  for (const unsigned code : {1u, 10u, 11u}) {
    WriteDouble(ESection::eDimensions, D::BladeWidth, 3.0 + code, eLogNever);
    worker.ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(code), 0}));
    EXPECT_DOUBLE_EQ(worker.GetGenerator().GetGeometry().m_secondPointOffset.x, 3.0 + code) << code;
  }

  // The second receiver follows the mast sensors: it sends once the machine has two receivers.
  std::vector<uint8_t> sources;
  CCANGeneratorWorker sending(CTrainingSteps{}, start, false, [&](const CCANFrame& frame) {
    sources.push_back(static_cast<uint8_t>(frame.id & 0xFF));
    return true;
  });
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 1);
  RecreateMachine();
  sending.ProcessMessage(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(1), 0}));
  CDrivenTickClock clock;
  sending.RunDueStep(clock.Now());
  EXPECT_EQ(sources, (std::vector<uint8_t>{80, 81}));  // both receivers' claims
  DeleteMachine();
}

TEST(TrainingSettings, TheWorkerThreadTakesJumpsAndChangesFromTheBus) {
  CMachineTestRegistry registry(23);
  auto worker = CreateTrainingCANGenerator(CTrainingSteps{}, CTrainingGeometrySettings{}, false, nullptr);
  ASSERT_NE(worker, nullptr);
  ASSERT_EQ(WaitForSingleObject(worker->GetReadyEvent(), 10000), WAIT_OBJECT_0);
  // Slot 2 is stored, but the machine jumps to slot 0, which holds no value yet.
  (new CMessage<CTrainingModeJumpPosition>(
       std::make_shared<const CTrainingModeJumpPosition>(C3DCoord{1, 2, kNoValue}, 2)))
      ->Publish();
  (new CMessage<CTrainingModeJumpPosition>(
       std::make_shared<const CTrainingModeJumpPosition>(C3DCoord{480000.5, 6100000.25, kNoValue}, 0)))
      ->Publish();
  EXPECT_TRUE(host::testing::Eventually([&] { return worker->GetGenerator().GetPose().t.x == 480000.5; }));
  const CPositionGenerator generator = worker->GetGenerator();
  EXPECT_EQ(generator.GetJumpPoint(2).x, 1);
  EXPECT_EQ(generator.GetPose().t.y, 6100000.25);

  worker->OnNameMessage(true, "D6");
  (new CMessage<Change>(std::make_shared<const Change>(Change{static_cast<EConfigurationChange>(6), 0})))->Publish();
  EXPECT_TRUE(host::testing::Eventually([&] { return !worker->IsPaused(); }));
  EXPECT_TRUE(worker->Die(10000));
}

}  // namespace
}  // namespace training

namespace training {
namespace {

// The start point as written (the sample site writes its plane's origin); the default 0, 0 is no
// place, so a machine with no start point waits for a jump instead of reporting the origin.
TEST(TrainingSettings, TheStartPointIsWhatWasWrittenAndTheDefaultIsNone) {
  CMachineTestRegistry registry(23);
  C3DCoord start = ReadTrainingStartPoint();
  EXPECT_EQ(start.x, kNoValue);
  EXPECT_EQ(start.y, kNoValue);
  WriteTrainingStartPoint({480000, 6100000, 100});
  start = ReadTrainingStartPoint();
  EXPECT_DOUBLE_EQ(start.x, 480000);
  EXPECT_DOUBLE_EQ(start.y, 6100000);
  EXPECT_DOUBLE_EQ(start.z, 100);
}

}  // namespace
}  // namespace training
