#pragma once
// Switch inputs for tests of the device assembly: present or absent, never changing; the
// reversing switch (channel 6) reads as given, every other channel as not available.

#include "devices/framework/IOSwitchesDeviceHandler.h"

class CFixedSwitchInputs : public CSwitchInputs {
 public:
  explicit CFixedSwitchInputs(bool exist, LONG reversing = 1) : m_bExist(exist), m_lReversing(reversing) {}
  bool Exist() override { return m_bExist; }
  LONG GetState(DWORD channel) override { return channel == 6 ? m_lReversing : 7; }
  bool Poll(DWORD, LONG*, LONG*) override { return false; }
  void RestoreLockState() override {}

  bool m_bExist;
  LONG m_lReversing;
};
