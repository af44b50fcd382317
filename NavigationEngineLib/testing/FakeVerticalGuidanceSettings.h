#pragma once
// Vertical guidance settings that a test sets by hand: Rebind takes the pending values, as the
// real view takes the settings node's, and the connected devices are recorded.

#include <memory>
#include <vector>

#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"

class CFakeVerticalGuidanceSettings : public CVerticalGuidanceSettings {
 public:
  struct CValues {
    int nMethod = 0;
    int nLeft = 2;
    int nRight = 2;
    bool bLaserAugmentation = false;
    double dTargetCrossSlope = 0;
  };

  int GetVerticalGuidanceMethod() const override { return m_current.nMethod; }
  int GetLeftSensorType() const override { return m_current.nLeft; }
  int GetRightSensorType() const override { return m_current.nRight; }
  bool IsLaserAugmentationSelected() const override { return m_current.bLaserAugmentation; }
  double GetEffectiveTargetCrossSlope() const override { return m_current.dTargetCrossSlope; }
  std::shared_ptr<CVerticalGuidanceSettings> Snapshot() const override {
    return std::make_shared<CFakeVerticalGuidanceSettings>(*this);
  }
  void Rebind() override {
    m_current = m_pending;
    ++m_nRebinds;
  }
  void OnDeviceConnected(int deviceId) override { m_vecConnected.push_back(deviceId); }

  // Sets both the values in force and those the next Rebind takes.
  void Set(const CValues& values) { m_current = m_pending = values; }

  CValues m_current;
  CValues m_pending;
  int m_nRebinds = 0;
  std::vector<int> m_vecConnected;
};
