#pragma once
// The values of the data sinks that are not reading records: the machine's gear and detected
// type, and the K7W3 controller's dynamic blade-tip offsets and parameter-edit broadcasts.

#include <array>
#include <cstdint>

#include "host/win/WinTypes.h"

enum EMachineGear : int {
  eMachineGearReverse = -1,
  eMachineGearForward = 1,
  eMachineGearUnknown = 7,
};

// The machine type a machine controller detects, by the configuration's machine type codes.
enum EDetectedMachineType : int {};

struct CVZQDynamicOffsets {
  uint32_t m_dwTimeStamp = 0;  // ms
  BYTE m_byEcho = 0;           // handed back unchanged with the design data
  std::array<std::array<double, 3>, 4> m_aVectors{};
  double m_adValues[2] = {0, 0};
};

// A parameter-edit broadcast of the controller: its source address and the parameter id range.
struct CParInfoEditData {
  BYTE m_bySource = 0;
  int32_t m_nFirstId = 0;
  int32_t m_nLastId = 0;
};
