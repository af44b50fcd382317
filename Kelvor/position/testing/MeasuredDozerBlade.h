#pragma once
// The measure-ups of a dozer's blade in the test's registry, so that the calculator built from
// the settings has its tips: a 3 m blade, both masts 2 m above the bolts at the current bolt hole,
// each antenna 0.2 m in from its tip and right above the cutting edge.

#include "Kelvor/machine/SettingsAccess.h"
#include "settings/schema/DimensionsSection.h"

inline void WriteMeasuredDozerBlade() {
  namespace d = regid::Dimensions;
  WriteDouble(ESection::eDimensions, d::BladeWidth, 3.0, eLogNever);
  for (const auto* side : {&d::LeftMastTopHeightAboveBolts_n, &d::RightMastTopHeightAboveBolts_n})
    WriteDouble(ESection::eDimensions, (*side)[0], 2.0, eLogNever);
  for (const auto* side : {&d::LeftAntennaInFromBladeTip_n, &d::RightAntennaInFromBladeTip_n})
    WriteDouble(ESection::eDimensions, (*side)[0], 0.2, eLogNever);
  for (const auto* side : {&d::LeftAntennaBackFromCuttingEdgeBolts_n, &d::RightAntennaBackFromCuttingEdgeBolts_n})
    WriteDouble(ESection::eDimensions, (*side)[0], 0.0, eLogNever);
}
