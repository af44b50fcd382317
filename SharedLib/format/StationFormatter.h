#pragma once
// Stations (distances along an alignment) in the operator's station format:
//   0 hundreds with "+" (12+34.56), 1 plain (1234.56), 2 thousands with "+" (1+234.56),
//   3 thousands with "/" (1/234.56).
// The value is in display units already; the decimals come from the caller (for example
// SetRoundingResolution with the display resolution).

#include <cstdint>
#include <string>

#include "SharedLib/format/DoubleFormatter.h"

enum EStationFormatType : uint32_t {
  eStationHundredsPlus = 0,
  eStationPlain = 1,
  eStationThousandsPlus = 2,
  eStationThousandsSlash = 3,
};

namespace Formatters {

class Station : public CQM_DoubleFormatter {
 public:
  explicit Station(EStationFormatType formatType);

  // The station text; decimalPoint receives the index of "." in it, or -1.
  std::string Format(double value, int32_t* decimalPoint = nullptr) const override;

  EStationFormatType m_eFormatType;
};

}  // namespace Formatters
