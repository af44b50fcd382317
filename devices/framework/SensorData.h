#pragma once
// Readings that device handlers hand to the position calculators, copied by value. A reading
// names its sensor kind (the system device, 0 to 94; 95 none), a status and the tick it was
// taken at.

#include <memory>

#include "SharedLib/stats/AveragingBuffers.h"
#include "host/win/WinTypes.h"

class CSensorData {
 public:
  enum EStatus : int32_t { eValid = 0, eAveraged = 2, eInvalid = 3, eNoData = 4 };
  static constexpr int32_t kNoKind = 95;

  CSensorData() = default;
  CSensorData(int32_t kind, int32_t status, DWORD timeStamp)
      : m_nKind(kind), m_nStatus(status), m_dwTimeStamp(timeStamp) {}
  virtual ~CSensorData() = default;
  virtual std::unique_ptr<CSensorData> Clone() const { return std::make_unique<CSensorData>(*this); }

  int32_t m_nKind = kNoKind;
  int32_t m_nStatus = eNoData;
  DWORD m_dwTimeStamp = 0;
};

// A reading of one value of a sensor kind; 1e308 is no value. An averaged reading (status 2)
// carries the statistics it was made from; the others carry an empty buffer.
class CTypicalSensorData : public CSensorData {
 public:
  static constexpr double kNoValue = 1e308;

  CTypicalSensorData() = default;
  CTypicalSensorData(int32_t kind, double value, int32_t source, int32_t quality)
      : CSensorData(kind, value == kNoValue ? eNoData : eValid, 0),
        m_dValue(value),
        m_nSource(source),
        m_nQuality(quality),
        m_bValid(value != kNoValue) {}
  std::unique_ptr<CSensorData> Clone() const override { return std::make_unique<CTypicalSensorData>(*this); }

  double m_dValue = kNoValue;
  int32_t m_nSource = 0;
  int32_t m_nQuality = 0;
  bool m_bValid = false;
  CAveragingDoubleBuffer m_average;
};
