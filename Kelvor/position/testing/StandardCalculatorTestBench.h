#pragma once
// The bench of the standard calculator's tests: a test dozer with one receiver by default, the
// machine facts and settings it is made with, and fixed receiver records.

#include <memory>

#include "Kelvor/position/testing/PositionTestBench.h"
#include "Kelvor/position/testing/TestStandardCalculator.h"

class StandardCalculatorTestBench : public PositionTestBench {
 protected:
  StandardCalculatorTestBench() {
    m_machine.m_nMastSensorType = 2;
    m_machine.m_nMachineType = 23;
  }

  // With the guidance settings of the bench, the medium accuracy limit (0.05 m) and the bench's
  // beep recorder.
  std::unique_ptr<CTestStandardCalculator> MakeStandard(
      CMachinePositionCalculator::CCollaborators::CBenchServices bench = {}) {
    CMachinePositionCalculator::CCollaborators collaborators;
    collaborators.pSettings = m_settings;
    collaborators.gnss.nAccuracyMode = 1;
    collaborators.bench = std::move(bench);
    collaborators.beep = [this](int pattern) { m_vecBeeps.push_back(pattern); };
    return std::make_unique<CTestStandardCalculator>(std::move(collaborators), m_machine, m_options,
                                                     CTestStandardCalculator::DozerInputs(m_machine.m_nMastSensorType));
  }
  // A fixed position of the receiver at the current tick, 10 mm and 15 mm precise.
  static CGPSPositionData Fix(const C3DCoord& position, int quality = 6, int receiver = 1,
                              int status = eSensorDataValid) {
    CGPSPositionData record(receiver, status, GetCurrentTickCount());
    record.m_nQuality = quality;
    record.m_position = position;
    record.m_wErrorEstimate1 = 10;
    record.m_wErrorEstimate2 = 15;
    record.m_dwReceiverTime = GetCurrentTickCount();
    return record;
  }

  CStandardMachineFacts m_machine;
  CStandardCalculatorSettings m_options;
};
