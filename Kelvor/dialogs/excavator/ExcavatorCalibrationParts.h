#pragma once
// Small pieces the excavator's sensor calibration screens share: the degree sign, soft-key
// captions, two store values written in one revision, and the pitch and roll of a body sensor's
// record (the dual-axis sensor's record or the cab rotation sensor's two channels).

#include <string>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/stats/AveragingBuffers.h"

class CQM_SoftkeyDialog;
class CSensorData;

namespace excavator {

inline constexpr const char* kDegreeSign = "\xC2\xB0";

inline bool HasAngle(double value) { return value != 1e308 && value != -1e308 && value == value; }

// Captions a soft key of the dialog (an empty caption blanks and disables it).
void SetSoftkeyCaption(CQM_SoftkeyDialog* dialog, int index, const std::string& caption);

// Both values in one change set (one revision).
void WriteStoreDoublePair(const char* first, double firstValue, const char* second, double secondValue);

struct PitchRollReading {
  bool m_bPresent = false;
  double m_dPitch = 1e308, m_dRoll = 1e308;
  CAveragingDoubleBuffer m_pitchAverage, m_rollAverage;
};
PitchRollReading ReadPitchRoll(const CSensorData& record);

}  // namespace excavator
