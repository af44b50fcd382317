#pragma once
// A sound valve calibration table for the seeds and starting records of the valve calibration
// reader targets: count entries a direction, speeds and commands rising.

#include "settings/registry/ValveCalibrationData.h"

namespace fuzz {

inline CValveCalibrationData SoundValveCalibrationTable(int count) {
  CValveCalibrationData table;
  table.Clear();
  table.SetCount(count);
  for (int i = 0; i < count; ++i) {
    table.SetSpeed(i, CValveCalibrationData::kRaise, static_cast<WORD>(10 + 20 * i));
    table.SetCommand(i, CValveCalibrationData::kRaise, static_cast<BYTE>(40 + 6 * i));
    table.SetSpeed(i, CValveCalibrationData::kLower, static_cast<WORD>(5 + 30 * i));
    table.SetCommand(i, CValveCalibrationData::kLower, static_cast<BYTE>(30 + 7 * i));
  }
  table.UpdateMaxima();
  return table;
}

}  // namespace fuzz
