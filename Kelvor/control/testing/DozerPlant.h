#pragma once
// A dozer blade on its cylinders for closed-loop tests of the blade control managers: lift
// (valve 1) raises the blade at its centre, tilt (valve 2) turns it, positive with the right end
// up.
//
// Lengths in metres, angles in radians, times in ms of the program tick.

#include <cmath>

#include "Kelvor/control/testing/BladePlant.h"

namespace testing_dozer {

class CDozerPlant : public CBladePlant {
 public:
  explicit CDozerPlant(CRecordingValveModule& module) : CBladePlant(module) {}

  void StepValvesOnly() override {
    m_dHeight += (ValveSpeed(1) - m_dSinkSpeed) * 0.001;
    m_dSlope += ValveSpeed(2) * 0.001;
  }
  double Elevation(double x) const override { return m_dHeight + x * std::tan(m_dSlope); }
  double Slope() const override { return m_dSlope; }
  void SetBlade(double height, double slope) {
    m_dHeight = height;
    m_dSlope = slope;
  }
  double Height() const { return m_dHeight; }

 private:
  double m_dHeight = 0.0;
  double m_dSlope = 0.0;
};

}  // namespace testing_dozer
