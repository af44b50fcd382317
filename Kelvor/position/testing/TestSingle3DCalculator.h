#pragma once
// A single-sensor 3D excavator calculator for the tests and benchmarks: the configuration the
// caller gives instead of the settings, a fixed master offset and, when given, a fixed
// measure-up instead of the registry's.

#include <memory>
#include <optional>

#include "Kelvor/position/Single3DHexMachinePositionCalculator.h"
#include "Kelvor/position/testing/TestExcavatorCalculator.h"
#include "devices/j1939/J1939Stack.h"

// A J1939 stack at address 0x2B that only sends: what the calculator's broadcast goes through.
class CSendingJ1939Stack : public CJ1939_Stack {
 public:
  using CJ1939_Stack::CJ1939_Stack;
  uint8_t GetOwnAddress() const override { return 0x2B; }
  void OnFrameReceived(const CCANFrame&) override {}
  void OnPortStatus(const CCANPortStatus&) override {}
  void OnPeriodic() override {}
};

// A measure-up in a survey frame that is machine space moved by (10, 20, 30): the mast at
// (-1.5, -1, 2) and the centre of rotation at (-0.3, -2.5, 1) in machine space, so the mast is
// 1.2 m left of and 1.5 m ahead of the centre of rotation. The test excavator's half boom pivot
// width is 0.3 m.
inline CHexMeasureUp MakeTestSingleMastMeasureUp() {
  const C3DCoord shift{10, 20, 30};
  CHexMeasureUp r;
  r.Mast = shift + C3DCoord{-1.5, -1, 2};
  r.MastOffset = {0, 0, 0};
  r.BoomPivotRHS = shift;
  r.BucketTipCentre = shift + C3DCoord{-0.3, 6, 0};
  r.CentreOfRotation = shift + C3DCoord{-0.3, -2.5, 1};
  r.Pitch = 0;
  r.Roll = 0;
  return r;
}

// The test excavator with one GNSS antenna on its body.
inline CExcavatorConfiguration MakeTestSingle3DConfiguration() {
  CExcavatorConfiguration c = MakeTestExcavatorConfiguration();
  c.m_facts.m_b2DSetup = false;
  c.m_facts.m_bGNSSSetup = true;
  c.m_facts.m_bSingleSensor = true;
  return c;
}

class CTestSingle3DCalculator : public CSingle3DHexMachinePositionCalculator {
 public:
  CTestSingle3DCalculator(ESource source, std::shared_ptr<CJ1939_Stack> stack,
                          const CExcavatorConfiguration& configuration, const C3DCoord& offset,
                          std::optional<CHexMeasureUp> measureUp = std::nullopt, CCollaborators collaborators = {})
      : CSingle3DHexMachinePositionCalculator(std::move(collaborators), nullptr, source, std::move(stack)),
        m_configuration(configuration),
        m_offset(offset),
        m_measureUp(std::move(measureUp)) {
    OnConfigurationChanged();
    LoadMachineDimensions();
  }
  using CSingle3DHexMachinePositionCalculator::CalculateBench;
  using CSingle3DHexMachinePositionCalculator::CalculatePosition;
  using CSingle3DHexMachinePositionCalculator::StartBench;
  const C3DCoord& BodyBaseline() const { return m_bodyBaseline; }
  const C3DCoord& BoomPivotOffset() const { return m_boomPivotOffset; }

 protected:
  CExcavatorConfiguration ReadConfiguration() override { return m_configuration; }
  C3DCoord ReadMasterOffset() const override { return m_offset; }
  void LoadHexMeasureUp(CHexMeasureUp* record) const override {
    if (m_measureUp) {
      *record = *m_measureUp;
    } else {
      CSingle3DHexMachinePositionCalculator::LoadHexMeasureUp(record);
    }
  }

 private:
  CExcavatorConfiguration m_configuration;
  C3DCoord m_offset;
  std::optional<CHexMeasureUp> m_measureUp;
};
